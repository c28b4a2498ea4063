// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Simulated HomePlug 1.0 and HomePlug Turbo adapters (EtherType 0x887B).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mac.h"
#include "security/keys.h"
#include "sim/hp1_frames.h"
#include "sim/medium.h"
#include "sim/turbo_loader.h"

namespace corvane::sim {

struct Hp1DeviceConfig {
  Mac mac{};
  bool turbo = false;                // a Turbo adapter (vendor entries, loader) or plain HomePlug 1.0
  int deviceKind = 3;                // the kind its statistics reply reports (1..3; 2 = Turbo)
  security::KeyBlock networkKey{};   // first 8 bytes; the key of "HomePlug" is the public network
  std::string devicePassword;        // printed on the adapter; its key lets the program set the network key
  std::string firmwareText = "HomePlug 1.0 firmware 1.0.0";
  std::string vendorText = "Corvane Labs";
  std::string productText = "PowerLink 85";
  int versionMajor = 1;              // vendor version reply
  int versionMinor = 4;
  bool loaderAtFixedAddress = false;  // the Turbo loader answers at 00:04:87:FE:11:00, not at mac
};

// Returns the device; attach it to a Medium with Medium::add and, when it is
// a card's local device, to the card's wire through an EthernetPort.
std::shared_ptr<PowerlineDevice> makeHp1Device(const Hp1DeviceConfig& config);

// Where a Turbo loader may answer instead of the adapter's own address.
inline constexpr Mac kTurboLoaderAddress{0x00, 0x04, 0x87, 0xFE, 0x11, 0x00};

// The adapter's 50-byte parameter image, as a parameter read reports it:
// 0-5 own address, 6-13 slot-0 key, 14 slot of the network key (1),
// 15-22 network key, 23-25 local-parameter bytes A, B, C (C = the slot it
// sends with), 26-49 fixed device data.
inline constexpr std::size_t kHp1ParameterImageSize = 50;
using Hp1ParameterImage = std::array<std::uint8_t, kHp1ParameterImageSize>;
using Hp1Key = std::array<std::uint8_t, 8>;

// Copy 1 of the parameters is the stored one (what survives a reset),
// copy 2 the running one; the running network key is the device's network.
// A key or parameter change whose local-parameter byte B has bit 0 set
// changes the running copy only. Thread-safe.
class Hp1Device final : public PowerlineDevice {
 public:
  explicit Hp1Device(const Hp1DeviceConfig& config);

  Mac mac() const override { return config_.mac; }
  DeviceFamily family() const override;
  security::KeyBlock networkKey() const override;
  void fromEthernet(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override;
  void fromPowerline(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override;

  // A frame that another adapter sent with `key` rather than with the
  // network's key (a key sent with this device's own key).
  void fromPowerlineWithKey(const std::uint8_t* frame, std::size_t length, const Hp1Key& key,
                            const link::ReplyFn& reply);

  const Hp1DeviceConfig& config() const { return config_; }
  // The key of the device password, which sets this device's keys remotely.
  const Hp1Key& deviceKey() const { return deviceKey_; }
  // Running keys of slot 0 and 1, and the slot the device sends with.
  Hp1Key slotKey(int slot) const;
  int sendingSlot() const;
  // copy 1 = stored, 2 = running.
  Hp1ParameterImage parameterImage(int copy) const;
  bool inLoader() const;
  std::vector<std::uint8_t> flash(std::uint32_t module) const;
  int resetCount() const;

 private:
  struct Parameters {
    std::array<Hp1Key, 2> keySlots{};
    std::uint8_t a = 0, b = 0, c = 0;
  };
  void answerLocal(const Hp1FrameView& view, const link::ReplyFn& reply);
  void answerRemote(const Hp1FrameView& view, bool withDeviceKey, const link::ReplyFn& reply);
  void answerLoader(const std::uint8_t* frame, std::size_t length, const Hp1FrameView& view,
                    const link::ReplyFn& reply);
  void answerParameterRead(const Hp1FrameView& view, const link::ReplyFn& reply);
  void answerVendor(const Hp1FrameView& view, bool remote, const link::ReplyFn& reply);
  void answerLocalRead(const Hp1FrameView& view, const link::ReplyFn& reply);
  bool takeKeyEntries(const Hp1FrameView& view);
  void takeLocalParameters(const Hp1EntryView& entry);
  void applyParametersLocked(std::uint8_t a, std::uint8_t b, std::uint8_t c);  // mutex_ held
  void deliverWrapped(const std::uint8_t* frame, std::size_t length, const Hp1FrameView& view,
                      const link::ReplyFn& reply);
  void carry(const std::uint8_t* frame, std::size_t length, const Hp1Key& key, const link::ReplyFn& reply);
  void sendWithKey(const std::vector<std::uint8_t>& frame, const Hp1Key& key, const link::ReplyFn& reply);

  std::vector<std::uint8_t> statisticsReply(const Mac& to, bool remote) const;
  std::vector<std::uint8_t> stationRateReply(const Mac& to) const;
  std::vector<std::uint8_t> versionReply(const Mac& to, bool remote) const;
  std::vector<std::uint8_t> parametersReply(const Mac& to) const;
  std::vector<std::uint8_t> confirmation(const Mac& to, std::uint8_t slot) const;
  Hp1ParameterImage imageOf(const Parameters& parameters) const;
  std::vector<std::shared_ptr<PowerlineDevice>> stationsOnNetwork() const;
  Mac loaderMac() const { return config_.loaderAtFixedAddress ? kTurboLoaderAddress : config_.mac; }
  unsigned latency() const;

  const Hp1DeviceConfig config_;
  const Hp1Key deviceKey_;
  mutable std::mutex mutex_;  // guards stored_, running_, loader_ and resets_
  Parameters stored_;
  Parameters running_;
  TurboLoader loader_;
  int resets_ = 0;
};

}  // namespace corvane::sim
