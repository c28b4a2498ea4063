#include "upgrade/confirm_wait.h"

#include <algorithm>

#include "mme/frame_layout.h"

namespace corvane::upgrade {

namespace {

constexpr unsigned kPauseStepMs = 10;  // how soon a stop request ends a pause

// The device's own refusal: the awaited confirmation (or a commit's), decoded, status not 0.
bool refusedBy(const mme::AvResult& result, std::uint16_t requestType) {
  const std::uint16_t type = result.type();
  const bool awaited = type == (requestType | mme::kConfirmBit) || type == (mme::kMsgCommit | mme::kConfirmBit);
  return awaited && result.status() != 0 && !result.valid();
}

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
    clock.sleepMs(static_cast<unsigned>(std::min<std::uint64_t>(kPauseStepMs, milliseconds - elapsed)));
  }
}

ConfirmWait awaitConfirm(const UpgradeServices& services, std::uint16_t requestType, mme::AvResult& result,
                         unsigned waitMs) {
  Clock& clock = services.clock();
  const std::uint64_t start = clock.nowMs();
  for (;;) {
    if (services.stopRequested()) return ConfirmWait::Stopped;
    if (services.layer.takeConfirm(requestType, result)) return ConfirmWait::Confirmed;
    if (refusedBy(result, requestType)) return ConfirmWait::Refused;
    if (clock.nowMs() - start >= waitMs) return ConfirmWait::Silent;
    clock.sleepMs(1);
  }
}

}  // namespace corvane::upgrade
