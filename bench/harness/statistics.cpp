// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/statistics.h"

#include <algorithm>
#include <vector>

namespace corvane::bench {

// Sets the repetitions and adds the smallest and largest time to the aggregates. Both lambdas
// dereference an iterator, so they need at least one value.
benchmark::internal::Benchmark* withSpread(benchmark::internal::Benchmark* b, int repetitions) {
  return b->Repetitions(repetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

}  // namespace corvane::bench
