// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LocalDeviceAccess over discovery: the current card, the family of its
// local device, its address and the AV chip name as the last detection found
// them. The Turbo loader switch writes the card's deviceMac, which the next
// detection replaces. Used where discovery's state lives (its thread, the lock held).
#include "discovery/discovery.h"
#include "upgrade/upgrade_services.h"

namespace corvane::upgrade {

class DiscoveryLocalDevice final : public LocalDeviceAccess {
 public:
  explicit DiscoveryLocalDevice(discovery::Discovery& discovery) : discovery_(discovery) {}

  int currentCard() const override { return discovery_.currentCard(); }
  LocalFamily currentFamily() const override {
    if (discovery_.currentIsAv()) return LocalFamily::Av;
    if (discovery_.currentIsTurbo()) return LocalFamily::Turbo;
    return discovery_.localDevice(currentCard()).present ? LocalFamily::Hp1 : LocalFamily::None;
  }
  Mac deviceMac() const override { return discovery_.localDevice(currentCard()).deviceMac; }
  std::string avChipText() const override { return discovery_.avChipText(); }
  void setDeviceMac(const Mac& mac) override { discovery_.localDevice(currentCard()).deviceMac = mac; }

 private:
  discovery::Discovery& discovery_;
};

}  // namespace corvane::upgrade
