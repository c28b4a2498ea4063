// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file in the same folder, which is flushed, synced and renamed
// over the target, and the folder is synced. A file meant for secrets gets its
// owner-only mode before the first byte is written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class FileMode { Normal, OwnerOnly };

// Test hook: when set, every write fails once this many bytes have been
// written in total (as a full disk would). -1 means no limit.
void setAtomicWriteFailureAfter(long long bytes);

// Returns false (and leaves any previous file untouched) when any step fails.
// The leftovers of killed earlier saves of the same file are removed first
// (removeStaleTemporaries).
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         FileMode mode = FileMode::Normal);
bool writeFileAtomically(const std::string& path, const std::string& text,
                         FileMode mode = FileMode::Normal);

// Why a bounded read gave no bytes.
enum class ReadStatus {
  Ok,
  Missing,     // no such file
  NotRegular,  // a folder, a FIFO, a device: never read, so it cannot hang or fill memory
  TooLarge,    // larger than any file of its kind can be
  Failed,      // could not be opened or read (permissions, a failing disk)
};

// A size no file the program reads comes near; each kind of file passes its own, smaller cap.
inline constexpr std::size_t kDefaultReadLimit = 64u << 20;

// Reads a whole regular file of at most `limit` bytes (symbolic links are
// followed). Opening never blocks and at most limit + 1 bytes are read.
ReadStatus readRegularFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit);
// What readRegularFile would find, without reading: Ok for a regular file of at most `limit` bytes.
ReadStatus probeRegularFile(const std::string& path, std::size_t limit);
// As readRegularFile; true only for Ok.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out,
                   std::size_t limit = kDefaultReadLimit);
// What went wrong, for a person: "<what> <path> is not a regular file", ...
std::string readProblemText(ReadStatus status, const std::string& what, const std::string& path,
                            std::size_t limit);

// Writes a report or export the user named: a regular file (or a missing one)
// is replaced atomically; an existing FIFO, terminal or other character
// device is written in place, as the stream it is; anything else (a folder, a
// socket, a block device) is refused. False when the bytes were not all written.
enum class TargetWrite { Written, Refused, Failed };
TargetWrite writeToTarget(const std::string& path, const std::string& text);

// A text (the maker's program title) as one file name inside its folder:
// every "/" becomes "_", so "../x" or "a/b" never names a file elsewhere.
std::string fileNameFromTitle(std::string_view title);

// Removes the temporary files this program's atomic writes of `path` left
// behind when a process was killed mid-save; those of a process still alive
// are left. Returns how many were removed.
int removeStaleTemporaries(const std::string& path);
// The same for every file of `folder` whose name `isTarget` accepts (files
// of one kind whose names differ, such as dated backups).
int removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view name)>& isTarget);

}  // namespace corvane
