// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the message layer needs from device discovery, which sits above it:
// the current card, the local device's address, and the handlers that take
// the HomePlug 1.0 replies. Discovery implements this; every default does
// nothing (card 0, a zero address), so the layer works before discovery is
// there and a test can record exactly what the reply pump hands up.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/mac.h"

namespace corvane::mme {

// The texts of a vendor version reply, already cut to their fields.
struct Hp1VersionTexts {
  static constexpr std::size_t kVersionField = 65;
  static constexpr std::size_t kVendorField = 80;
  static constexpr std::size_t kProductField = 80;
  std::string version;
  std::string vendor;
  std::string product;
};

using KeyWindow = std::array<std::uint8_t, 8>;

class DiscoveryHooks {
 public:
  virtual ~DiscoveryHooks() = default;

  virtual int currentCard() { return 0; }
  virtual Mac localDeviceMac(int card) { return kZeroMac; }

  // Local read replies: the firmware text (0x20) and the key window (0x21).
  virtual void storeLocalFirmwareText(const std::string& text) {}
  virtual void storeHp1KeyWindow(const KeyWindow& window) {}
  // A version reply of the local device: its address becomes the current
  // card's local device address, Turbo is seen, the texts are the local ones.
  virtual void localVersionReply(const Mac& source, const Hp1VersionTexts& texts) {}
  // A version reply of a remote device (ignored when the source is unknown).
  virtual void remoteVersionReply(const Mac& source, const Hp1VersionTexts& texts) {}
  // One entry of a station rate reply: updateRate with the Turbo conversion
  // and two zero counts, when the station is a remote device of the current card.
  virtual void updateStationRate(const Mac& station, std::uint16_t rawRate) {}
  virtual void noteStationReply(const Mac& address) {}
  virtual void takeNetworkStats(std::span<const std::uint8_t> frame) {}
  virtual void refreshMainPage() {}
  virtual void captureParameterImage(int card, std::span<const std::uint8_t> frame) {}
};

}  // namespace corvane::mme
