// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The exchanges of an upgrade: a HomePlug AV request sent and its
// confirmation waited for up to a deadline (MessageLayer::exchange), so that
// a device slow to answer is not taken for a silent one; a stop request ends
// the wait, and a confirmation with a non-zero status ends it as refused.
#include <cstdint>
#include <span>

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

// The options of every upgrade exchange: the services' stop request ends a wait.
mme::ExchangeOptions stoppableBy(const UpgradeServices& services);

// The caller holds the device lock. `result` holds the confirmation when Confirmed.
ConfirmWait exchangeConfirm(const UpgradeServices& services, int card, std::span<const std::uint8_t> request,
                            mme::AvResult& result, unsigned waitMs);

}  // namespace corvane::upgrade
