// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file loaders read their input from a file, as the program does: each
// fuzzer process writes its inputs into a folder of its own (in memory when
// /dev/shm exists), removed when the process ends normally.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace corvane::fuzz {

inline const std::string& inputFolder() {
  // Never destroyed, so that the exit handler can still use it.
  static const std::string* folder = [] {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "corvane-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(inputFolder(), ignored);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

inline std::string inputPath(const std::string& name) { return inputFolder() + "/" + name; }

// Replaces the file with exactly these bytes.
inline void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// A broken promise of the code under test: reported like a crash.
inline void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

}  // namespace corvane::fuzz
