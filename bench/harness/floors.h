// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floors: the time that the fixed sleeps and deadlines of the program's
// own waits add up to when every answer came at once and nothing else took
// time. What a measurement spends beyond its floor is processing, latency
// and sleeps that overshoot; the floor itself only moves if the waits do.
// README.md derives each formula.
#include <cstddef>

#include "harness/scenarios.h"

namespace corvane::bench {

inline constexpr double kPollSleepMs = 0;   // waits block on the capture: no pass sleeps any more
inline constexpr std::size_t kChunkBytes = 1024;
// Ticks between two runs of phase 1: phases 1 to 5 one tick each (the fifth
// ends the tick count), then phase 6 and phase 0 a scan period each, the
// last tick of phase 0 running phase 1 again.
inline constexpr int kPhaseTicks = 4;
// Which tick after the engine starts runs the rate query (phase 3) when
// the phases wait for the timer (every cycle after the first).
inline constexpr int kRateTick = 3;

// One AV request confirmed through the 100 ms wait: the pass's own sleep,
// the sleep after the request's echo (a frame that is not the
// confirmation), and the sleep after the confirmation.
double confirmedRequestMs();
// One chunk of the parameter block read, which passes over the frames once:
// the echo's sleep and the confirmation's.
double blockChunkMs();
// A card without a local device: the probe's wait runs to its deadline.
double silentCardMs();

double fullStepFloorMs(const ScanShape& shape);
// Phase 3 on AV: the network information request, the discover list, then
// a get version to every station.
double ratePhaseFloorMs(const ScanShape& shape);
// From the engine's start to the end of the rate phase: the full step and
// the phase's own waits. The first start runs phases 1 to 3 at once,
// without waiting for the timer.
double firstListFloorMs(const ScanShape& shape);
// One scan cycle on a window timer; a tick that outlasts the interval
// pushes the later ones back by the difference.
double cycleFloorMs(const ScanShape& shape, unsigned intervalMs, unsigned period);

// The limits: what a figure needs at the least when every wait returns the
// moment its answer comes, from the round trip to the local adapter (the
// simulator's latency per crossing in process) and the deadlines that no
// answer can shorten.
inline constexpr double kLocalProbeDeadlineMs = 100;  // cards without an adapter: one deadline for all
// A full step on home-av's adapter: get version twice and the block's
// chunks; with more cards the probe's deadline comes first.
double fullStepLimitMs(const ScanShape& shape, double roundTripMs);
// From the engine's start to the complete list: the full step's round
// trips and the rate phase's: the network information and the discover
// list from the local adapter, and each station's answer over the medium
// and back. No timer tick: the first start runs the phases at once.
double firstListLimitMs(const ScanShape& shape, double roundTripMs);
// A full step on a Turbo adapter: the probe's deadline (an AV answer could
// still come and would take precedence), the firmware text and the key.
double turboFullStepLimitMs(double roundTripMs);

// Chunks of at most `chunk` bytes that `bytes` take.
inline std::size_t chunksOf(std::size_t bytes, std::size_t chunk) { return (bytes + chunk - 1) / chunk; }

}  // namespace corvane::bench
