#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file in the same folder, which is flushed, synced and renamed
// over the target, and the folder is synced. A file meant for secrets gets its
// owner-only mode before the first byte is written.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

enum class FileMode { Normal, OwnerOnly };

// Test hook: when set, every write fails once this many bytes have been
// written in total (as a full disk would). -1 means no limit.
void setAtomicWriteFailureAfter(long long bytes);

// Returns false (and leaves any previous file untouched) when any step fails.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         FileMode mode = FileMode::Normal);
bool writeFileAtomically(const std::string& path, const std::string& text,
                         FileMode mode = FileMode::Normal);

// Reads a whole file; false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out);

}  // namespace corvane
