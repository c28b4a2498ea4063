// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/floors.h"

#include <algorithm>

#include "mme/message_layer.h"

namespace corvane::bench {

// A wait returns the moment its answer comes: no fixed sleep is left in
// either (they were 22 ms and 21 ms before).
double confirmedRequestMs() { return 0; }

double blockChunkMs() { return 0; }

double silentCardMs() { return mme::kConfirmWaitMs; }

double fullStepFloorMs(const ScanShape& shape) {
  const std::size_t chunks = chunksOf(shape.parameterBlockBytes, kChunkBytes);
  // The local device confirms the get version twice (found, then identified).
  return 2 * confirmedRequestMs() + static_cast<double>(chunks) * blockChunkMs() +
         (shape.cards - 1) * silentCardMs();
}

double fullStepLimitMs(const ScanShape& shape, double roundTripMs) {
  const auto chunks = static_cast<double>(chunksOf(shape.parameterBlockBytes, kChunkBytes));
  if (shape.cards <= 1) return (2 + chunks) * roundTripMs;
  return kLocalProbeDeadlineMs + (1 + chunks) * roundTripMs;
}

double firstListLimitMs(const ScanShape& shape, double roundTripMs) {
  // Phase 3 asks the local device for the network's stations and for the
  // discover list; each station answers over the medium and back (two crossings).
  constexpr int kLocalRequests = 2;
  return fullStepLimitMs(shape, roundTripMs) + kLocalRequests * roundTripMs +
         static_cast<double>(shape.stations) * 2 * roundTripMs;
}

double turboFullStepLimitMs(double roundTripMs) {
  constexpr int kLocalReads = 2;
  return kLocalProbeDeadlineMs + kLocalReads * roundTripMs;
}

double ratePhaseFloorMs(const ScanShape& shape) {
  // Network information, the discover list, a get version to every station.
  return static_cast<double>(2 + shape.stations) * confirmedRequestMs();
}

double firstListFloorMs(const ScanShape& shape) { return fullStepFloorMs(shape) + ratePhaseFloorMs(shape); }

double cycleFloorMs(const ScanShape& shape, unsigned intervalMs, unsigned period) {
  const double interval = intervalMs;
  const double ticks = kPhaseTicks + 2.0 * period;
  auto overrun = [interval](double tickMs) { return std::max(0.0, tickMs - interval); };
  return ticks * interval + overrun(fullStepFloorMs(shape)) + overrun(ratePhaseFloorMs(shape));
}

}  // namespace corvane::bench
