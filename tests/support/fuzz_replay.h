// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replays through a fuzzer's own body every seed of fuzz/corpus/<name> and
// every input that once broke it, kept in tests/fixtures/fuzz/<name>: none may
// crash or break a promise (the body aborts when one is broken). Header-only:
// it needs the test program's CORVANE_SOURCE_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

namespace corvane::test {

using FuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

// The number of inputs replayed from the two folders (either may be missing).
inline std::size_t replayFuzzInputs(const std::string& name, FuzzBody body) {
  namespace fs = std::filesystem;
  const fs::path root = CORVANE_SOURCE_DIR;
  std::vector<fs::path> files;
  for (const fs::path& folder :
       {root / "fuzz" / "corpus" / name, root / "tests" / "fixtures" / "fuzz" / name}) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(readWholeFile(file.string(), bytes));
    body(bytes.data(), bytes.size());
  }
  return files.size();
}

}  // namespace corvane::test
