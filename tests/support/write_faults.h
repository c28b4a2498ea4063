// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saves interrupted by a failing disk, for any file written through
// writeFileAtomically, and the lengths at which to cut a file short.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

// The lengths below `size` to try: every one of them, but in a sanitizer build,
// where a sweep over a large file would take minutes, only those near the start,
// the end and each boundary, and a sample in between. Files up to
// `wholeSweepUpTo` bytes are swept whole in every build; a sweep whose every
// step is costly passes 0.
inline constexpr std::size_t kWholeSweepLimit = 4096;
std::vector<std::size_t> faultPoints(std::size_t size,
                                     const std::vector<std::size_t>& boundaries = {},
                                     std::size_t wholeSweepUpTo = kWholeSweepLimit);

struct InterruptedSaves {
  std::size_t failedSaves = 0;  // one per budget tried
  std::size_t fileSize = 0;     // size of the file the completing save left
};

// The writer's byte budget is set to each of faultPoints(newSize), one save
// each: every save must fail, leave the file exactly as it was (or still
// absent) and add nothing to its folder. Then a budget of newSize must let the
// save complete with the whole file. `save` returns whether it reports success.
// Stops at the first broken promise, which it reports as a test failure.
InterruptedSaves sweepInterruptedSaves(const std::string& path, std::size_t newSize,
                                       const std::function<bool()>& save);

// One save with a full disk (budget 0); the same promises, and false expected.
void expectFullDiskKeepsTheFile(const std::string& path, const std::function<bool()>& save);

}  // namespace corvane::test
