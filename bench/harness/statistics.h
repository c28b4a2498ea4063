// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every benchmark reports: the median of its repetitions with the
// spread (smallest and largest), so that the table shows both.
#include <benchmark/benchmark.h>

namespace corvane::bench {

inline constexpr int kRepetitions = 7;
inline constexpr int kShortRepetitions = 3;  // for runs of several seconds

// Repetitions with only their aggregates reported: mean, median, stddev,
// and the "min" and "max" that the report takes as the spread.
benchmark::internal::Benchmark* withSpread(benchmark::internal::Benchmark* b, int repetitions = kRepetitions);

}  // namespace corvane::bench
