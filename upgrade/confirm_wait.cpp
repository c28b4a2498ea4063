// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/confirm_wait.h"

#include <algorithm>

#include "mme/frame_layout.h"

namespace corvane::upgrade {

namespace {
// Makes an upgrade's pauses and exchanges so that a stop request can end them early. The caller
// takes the card, address and chip text once into a LocalTarget, then sends its requests through
// exchangeConfirm, which sorts each outcome into four cases.
constexpr unsigned kPauseStepMs = 10;  // how soon a stop request ends a pause
}  // namespace

LocalTarget snapshotTarget(const LocalDeviceAccess& device) {
  return {device.currentCard(), device.deviceMac(), device.avChipText()};
}

bool pauseUnlessStopped(const UpgradeServices& services, unsigned milliseconds) {
  Clock& clock = services.clock();
  const std::uint64_t start = clock.nowMs();
  for (;;) {
    if (services.stopRequested()) return false;
    const std::uint64_t elapsed = clock.nowMs() - start;
    if (elapsed >= milliseconds) return true;
    // The last step is cut to what remains: a 25 ms pause sleeps 10, 10 and 5 ms when each sleep
    // is exact.
    clock.sleepMs(static_cast<unsigned>(std::min<std::uint64_t>(kPauseStepMs, milliseconds - elapsed)));
  }
}

mme::ExchangeOptions stoppableBy(const UpgradeServices& services) {
  mme::ExchangeOptions options;
  // The lambda holds a reference, so `services` must outlive the returned options.
  options.stopRequested = [&services] { return services.stopRequested(); };
  return options;
}

ConfirmWait exchangeConfirm(const UpgradeServices& services, int card, std::span<const std::uint8_t> request,
                            mme::AvResult& result, unsigned waitMs) {
  if (services.stopRequested()) return ConfirmWait::Stopped;
  const mme::Exchange exchange = services.layer.exchange(card, request, waitMs, result, stoppableBy(services));
  switch (exchange.outcome) {
    case mme::ExchangeOutcome::Stopped: return ConfirmWait::Stopped;
    case mme::ExchangeOutcome::Answered: return exchange.accepted(result) ? ConfirmWait::Confirmed : ConfirmWait::Refused;
    case mme::ExchangeOutcome::Silent:
    // A request that could not be sent is reported as Silent too.
    case mme::ExchangeOutcome::NotSent: break;
  }
  return ConfirmWait::Silent;
}

}  // namespace corvane::upgrade
