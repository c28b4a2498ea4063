#include "upgrade/adapter_care.h"

#include <array>

#include "mme/av_encoders.h"
#include "mme/frame_layout.h"
#include "upgrade/av_upgrade.h"
#include "platform/translatable.h"
#include "upgrade/confirm_wait.h"

namespace corvane::upgrade {

namespace {

using Encoder = std::size_t (*)(const Mac&, const Mac&, std::span<std::uint8_t>);

CareResult careRequest(const UpgradeServices& services, const LocalTarget& local, const Mac& device,
                       Encoder encode, unsigned backWithinMs) {
  CareResult result;
  {
    // Held only for the exchange. awaitDeviceAnswer takes the same lock for each of its probes, so
    // the block must end before it is called.
    std::lock_guard lock(services.deviceLock);
    // A restart ends any module transfer; one the scan left behind would refuse a station's answer.
    services.layer.clearTransferState();
    std::array<std::uint8_t, mme::kAvRequestBufferSize> frame{};
    const std::size_t length = encode(services.link().cardMac(local.card), device, frame);
    // A length of 0 means no request was built; nothing is sent and the result keeps its default,
    // NoAnswer.
    if (length == 0) return result;
    mme::AvResult confirm;
    switch (exchangeConfirm(services, local.card, std::span(frame.data(), length), confirm, kProbeWaitMs)) {
      case ConfirmWait::Confirmed: break;
      case ConfirmWait::Refused: result.outcome = CareOutcome::Refused; return result;
      case ConfirmWait::Silent: return result;
      case ConfirmWait::Stopped: result.outcome = CareOutcome::Stopped; return result;
    }
  }
  // The adapter is silent while it reboots; the check is that it answers again.
  const Mac asked = device == mme::kAvLocalAddress ? local.deviceMac : device;
  const auto firmware = awaitDeviceAnswer(services, LocalTarget{local.card, asked, {}}, backWithinMs);
  if (!firmware) {
    // An empty answer stands for a stop as well as for the time running out, so the stop request
    // is asked again to tell them apart.
    result.outcome = services.stopRequested() ? CareOutcome::Stopped : CareOutcome::NotBack;
    return result;
  }
  result.outcome = CareOutcome::Done;
  result.firmware = *firmware;
  return result;
}

}  // namespace

CareResult restartAdapter(const UpgradeServices& services, const LocalTarget& local, const Mac& device,
                          unsigned backWithinMs) {
  return careRequest(services, local, device, mme::encodeResetDevice, backWithinMs);
}

CareResult restoreFactoryDefaults(const UpgradeServices& services, const LocalTarget& local, unsigned backWithinMs) {
  // The address is fixed here and not a parameter, so a caller cannot direct this request at a
  // remote station.
  return careRequest(services, local, mme::kAvLocalAddress, mme::encodeFactoryDefaults, backWithinMs);
}

std::string careProblemText(CareOutcome outcome, const std::string& what) {
  switch (outcome) {
    case CareOutcome::Done: return {};
    case CareOutcome::NoAnswer:
      return composedText(CORVANE_TEXT("%1: the adapter did not answer. Check that it is plugged in and on."), {what});
    case CareOutcome::Refused: return composedText(CORVANE_TEXT("%1: the adapter refused the request."), {what});
    case CareOutcome::NotBack:
      return composedText(CORVANE_TEXT("%1: the adapter accepted, but did not answer again within %2 seconds. Wait "
                                       "a little, then scan again."),
                          {what, std::to_string(kCareBackWithinMs / 1000)});
    case CareOutcome::Stopped: return composedText(CORVANE_TEXT("%1: stopped."), {what});
  }
  return {};
}

}  // namespace corvane::upgrade
