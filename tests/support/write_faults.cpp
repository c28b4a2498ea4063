// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/write_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"

namespace corvane::test {

namespace {

namespace fs = std::filesystem;

// Repeats a caller's save with the atomic writer's byte budget set too small, and checks after
// each failure that the target file and its folder listing are unchanged. faultPoints picks the
// budgets, failedSaveKeptFile tries one of them, and the sweep closes with a save that must
// succeed. The budget is state held by the writer, so it goes back to this no-limit value right
// after each save.
constexpr long long kNoLimit = -1;

// Sanitized code runs many times slower: ThreadSanitizer most, and it finds
// nothing in these single-threaded sweeps, so it gets the sparsest sample.
#if defined(__has_feature)
#define CORVANE_HAS_FEATURE(name) __has_feature(name)
#else
// Without __has_feature the #elif tests below still have to preprocess, so the macro yields 0 and
// the __SANITIZE_ macros decide alone.
#define CORVANE_HAS_FEATURE(name) 0
#endif

struct Sample {
  bool sparse;         // false: every length
  std::size_t window;  // lengths tried on each side of a boundary
  std::size_t stride;  // prime, so the sample meets every field alignment
};
#if defined(__SANITIZE_THREAD__) || CORVANE_HAS_FEATURE(thread_sanitizer)
constexpr Sample kSample{true, 4, 4099};
#elif defined(__SANITIZE_ADDRESS__) || CORVANE_HAS_FEATURE(address_sanitizer)
constexpr Sample kSample{true, 48, 61};
#else
constexpr Sample kSample{false, 0, 1};
#endif

// The file's bytes, or nothing when it does not exist.
std::optional<std::vector<std::uint8_t>> contents(const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return std::nullopt;
  return bytes;
}

// Sorted because directory_iterator gives no fixed order, and two listings are compared as whole
// vectors.
std::vector<std::string> folderListing(const std::string& path) {
  std::vector<std::string> names;
  // A bare file name has an empty parent path, which stands for the current folder.
  const fs::path folder = fs::path(path).parent_path();
  for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One save with the given budget; nullopt when the save claimed success.
std::optional<testing::AssertionResult> failedSaveKeptFile(
    const std::string& path, const std::function<bool()>& save, long long budget,
    const std::optional<std::vector<std::uint8_t>>& before,
    const std::vector<std::string>& listing) {
  setAtomicWriteFailureAfter(budget);
  const bool saved = save();
  // The limit is lifted before the early return and the checks, so no later write in the process
  // is cut short by it.
  setAtomicWriteFailureAfter(kNoLimit);
  if (saved) return std::nullopt;
  if (contents(path) != before)
    return testing::AssertionFailure() << "budget " << budget << ": the old file changed";
  if (folderListing(path) != listing)
    return testing::AssertionFailure() << "budget " << budget << ": the folder gained a file";
  return testing::AssertionSuccess();
}

}  // namespace

std::vector<std::size_t> faultPoints(std::size_t size, const std::vector<std::size_t>& boundaries,
                                     std::size_t wholeSweepUpTo) {
  const bool sample = kSample.sparse && size > wholeSweepUpTo;
  // One flag per length, so overlapping windows and strides yield each length once, in ascending
  // order. With window 4 and stride 4099, a 100000-byte file without boundaries gives 32 points:
  // 25 from the stride, 3 more at the start and 4 at the end.
  std::vector<bool> tried(size, !sample);
  if (sample) {
    const auto around = [&](std::size_t at) {
      // at is unsigned, so subtracting the window from a smaller value would wrap round to a huge
      // start.
      const std::size_t from = at > kSample.window ? at - kSample.window : 0;
      for (std::size_t n = from; n < std::min(size, at + kSample.window); ++n) tried[n] = true;
    };
    around(0);
    around(size);
    for (const std::size_t at : boundaries) around(at);
    for (std::size_t n = 0; n < size; n += kSample.stride) tried[n] = true;
  }
  std::vector<std::size_t> points;
  for (std::size_t n = 0; n < size; ++n)
    if (tried[n]) points.push_back(n);
  return points;
}

InterruptedSaves sweepInterruptedSaves(const std::string& path, std::size_t newSize,
                                       const std::function<bool()>& save) {
  // Taken once, before the first save: every failed save is measured against the original state,
  // so small changes cannot add up unnoticed.
  const auto before = contents(path);
  const auto listing = folderListing(path);
  InterruptedSaves report;
  for (const std::size_t budget : faultPoints(newSize)) {
    const auto kept =
        failedSaveKeptFile(path, save, static_cast<long long>(budget), before, listing);
    if (!kept) {
      ADD_FAILURE() << "budget " << budget << " of " << newSize << ": a save reported success";
      return report;
    }
    if (!*kept) {
      ADD_FAILURE() << kept->message();
      return report;
    }
    ++report.failedSaves;
  }
  // Exactly newSize bytes, the smallest budget that fits the file; the largest one swept before it
  // was newSize - 1.
  setAtomicWriteFailureAfter(static_cast<long long>(newSize));
  const bool saved = save();
  setAtomicWriteFailureAfter(kNoLimit);
  EXPECT_TRUE(saved) << "a save failed with room for the whole file";
  const auto after = contents(path);
  report.fileSize = after ? after->size() : 0;
  EXPECT_EQ(report.fileSize, newSize);
  return report;
}

void expectFullDiskKeepsTheFile(const std::string& path, const std::function<bool()>& save) {
  const auto kept = failedSaveKeptFile(path, save, 0, contents(path), folderListing(path));
  if (!kept)
    ADD_FAILURE() << "a save on a full disk reported success";
  else
    EXPECT_TRUE(*kept);
}

}  // namespace corvane::test
