// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/scan_stack.h"

#include <mutex>

namespace corvane::bench {

ScanStack::ScanStack(link::CaptureBackend& backend, Clock& clock)
    : clock(clock),
      stack(backend, clock, ui, {}),
      link(stack.link),
      layer(stack.layer),
      database(stack.database),
      lock(stack.lock),
      discovery(stack.discovery) {}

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
  return stack.call([this] {
    std::lock_guard hold(lock);
    if (!link.enumerateCards()) return false;
    return stack.startScanEngine(true);
  });
}

bool ScanStack::tickUntil(const std::function<bool()>& done, std::uint64_t limitMs) {
  const std::uint64_t start = clock.nowMs();
  std::uint64_t due = start + discovery.timerIntervalMs();
  while (clock.nowMs() - start < limitMs) {
    if (const std::uint64_t now = clock.nowMs(); now < due) clock.sleepMs(static_cast<unsigned>(due - now));
    // As Qt's timers do: the next tick is one interval on, or one interval from now when late.
    const std::uint64_t firedAt = clock.nowMs();
    due += discovery.timerIntervalMs();
    if (due < firedAt) due = firedAt + discovery.timerIntervalMs();
    const bool held = stack.call([&] {
      discovery.scanTimerTick();
      lastTickMs_ = clock.nowMs() - firedAt;
      return done();
    });
    if (held) return true;
  }
  return false;
}

}  // namespace corvane::bench
