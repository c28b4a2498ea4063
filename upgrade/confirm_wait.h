#pragma once
// The wait for the confirmation of one HomePlug AV request during an
// upgrade: takeConfirm passes over the frames waiting, up to a deadline, so
// that a device slow to answer is not taken for a silent one; a stop request
// ends it at once, and a confirmation with a non-zero status ends it as refused.
#include <cstdint>

#include "mme/av_result.h"
#include "upgrade/upgrade_services.h"

namespace corvane::upgrade {

enum class ConfirmWait { Confirmed, Refused, Silent, Stopped };

// Clears the transfer state on every way out of a transfer, so that nothing
// in the message layer points at the caller's buffers afterwards.
struct TransferReset {
  mme::MessageLayer& layer;
  ~TransferReset() { layer.clearTransferState(); }
};

// The caller holds the device lock. `result` holds the confirmation when Confirmed.
ConfirmWait awaitConfirm(const UpgradeServices& services, std::uint16_t requestType, mme::AvResult& result,
                         unsigned waitMs);

}  // namespace corvane::upgrade
