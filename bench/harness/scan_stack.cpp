// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/scan_stack.h"

#include <mutex>

namespace corvane::bench {

namespace {

// Never written: the benchmarks do not save the database.
constexpr char kUnsavedDatabasePath[] = "/nonexistent/corvane-bench.data";

}  // namespace

// Members are built in the order the class declares them, not the order of this list. The ui and
// the lock, which the list doesn't name, must therefore stay declared before the database and the
// discovery that take them.
ScanStack::ScanStack(link::CaptureBackend& backend, Clock& clock)
    : clock(clock),
      link(backend, clock),
      layer(link),
      database(kUnsavedDatabasePath, ui),
      discovery(link, layer, database, lock) {}

bool ScanStack::listComplete(int card, std::size_t stations) {
  // The index isn't checked: the caller must pass the number of a card that is in the table.
  const discovery::CardNetwork& network = discovery.cards()[static_cast<std::size_t>(card)];
  if (!network.localPresent || discovery::fixedText(network.networkName).empty()) return false;
  std::size_t rated = 0;
  for (const discovery::RemoteDevice& slot : network.remotes)
    if (slot.present && slot.rates.currentMbps > 0) ++rated;
  return rated >= stations;
}

bool ScanStack::start() {
  std::lock_guard hold(lock);
  if (!link.enumerateCards()) return false;
  return discovery.startScanEngine(kScanPeriod, kMissesTillDrop, true);
}

bool ScanStack::tickUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
  const std::uint64_t start = clock.nowMs();
  std::uint64_t due = start + discovery.timerIntervalMs();
  while (clock.nowMs() - start < limitMs) {
    if (const std::uint64_t now = clock.nowMs(); now < due) clock.sleepMs(static_cast<unsigned>(due - now));
    // As Qt's timers do: the next tick is one interval on, or one interval from now when late.
    const std::uint64_t firedAt = clock.nowMs();
    // The interval is read again for every tick, so a change made by a tick counts from the next
    // one.
    due += discovery.timerIntervalMs();
    // With an interval of 100, a tick due at 1000 that fires at 1050 leaves the next at 1100. One
    // that fires at 1250 moves it to 1350, so missed ticks are dropped, not run in a burst.
    if (due < firedAt) due = firedAt + discovery.timerIntervalMs();
    discovery.scanTimerTick();
    lastTickMs_ = clock.nowMs() - firedAt;
    if (done()) return true;
  }
  return false;
}

}  // namespace corvane::bench
