// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test benches for the upgrade: a card on the in-process wire with one
// simulated local device behind it (HomePlug AV or Turbo), the link and
// message layer over it, a scripted user interface and a working folder.
// Time is a ManualClock, so the upgrade's waits cost nothing.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "link/sim_wire.h"
#include "mme/message_layer.h"
#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "sim/av_device.h"
#include "sim/av_images.h"
#include "sim/hp1_device.h"
#include "sim/medium.h"
#include "support/temp_folder.h"
#include "upgrade/upgrade_services.h"

namespace corvane::test {

inline constexpr Mac kCardMac{0x02, 0x43, 0x56, 0x53, 0x00, 0x01};
inline constexpr Mac kAvDeviceMac{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
inline constexpr Mac kTurboDeviceMac{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x01};
inline constexpr char kInterface[] = "sim0";

// Rewrites or drops the device's answers on their way to the card.
using AnswerFilter = std::function<bool(std::vector<std::uint8_t>& frame)>;  // false: dropped

// Sits between the wire and a simulated device and applies the filter.
class FilteredPort final : public link::WireStation {
 public:
  FilteredPort(std::shared_ptr<sim::PowerlineDevice> device, AnswerFilter* filter)
      : device_(std::move(device)), filter_(filter) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    device_->fromEthernet(frame, length, [this, &reply](std::vector<std::uint8_t> answer, unsigned delay) {
      if (*filter_ && !(*filter_)(answer)) return;
      reply(std::move(answer), delay);
    });
  }

 private:
  std::shared_ptr<sim::PowerlineDevice> device_;
  AnswerFilter* filter_;
};

inline std::uint16_t avType(const std::vector<std::uint8_t>& frame) {
  ByteReader r(frame);
  r.seek(12);
  if (r.be16() != 0x88E1) return 0;
  r.skip(1);
  return r.le16();
}

class Bench {
 public:
  using DeviceFactory = std::function<std::shared_ptr<sim::PowerlineDevice>(Clock& clock)>;
  explicit Bench(const DeviceFactory& makeDevice) : device_(makeDevice(clock)) {
    wire_.addInterface(kInterface, kCardMac);
    wire_.attach(kInterface, std::make_shared<FilteredPort>(device_, &filter));
    link_ = std::make_unique<link::Link>(wire_, clock);
    link_->openAllCards();
    layer_ = std::make_unique<mme::MessageLayer>(*link_);
  }

  upgrade::UpgradeServices services() {
    upgrade::UpgradeServices s(*layer_, lock, ui, folder.file(""));
    s.progress = [this](std::size_t sent, std::size_t planned) {
      std::lock_guard guard(progressMutex_);
      progress_.emplace_back(sent, planned);
      if (onProgress) onProgress(sent);
    };
    s.stop = &stop;
    s.dateText = [] { return std::string("2024-05-01"); };
    return s;
  }

  // Requests the card sent, of one AV message type (0 for all frames).
  std::vector<std::vector<std::uint8_t>> sent(std::uint16_t type = 0) const {
    std::vector<std::vector<std::uint8_t>> out;
    for (auto& frame : wire_.sentFrames(kInterface))
      if (type == 0 || avType(frame) == type) out.push_back(frame);
    return out;
  }
  std::vector<std::pair<std::size_t, std::size_t>> progress() const {
    std::lock_guard guard(progressMutex_);
    return progress_;
  }
  link::SimWire& wire() { return wire_; }
  sim::PowerlineDevice& simulated() { return *device_; }
  mme::MessageLayer& layer() { return *layer_; }

  ManualClock clock;
  link::DeviceLock lock;
  ScriptedUserInterface ui;
  TempFolder folder;
  std::atomic<bool> stop{false};
  AnswerFilter filter;
  std::function<void(std::size_t sent)> onProgress;  // runs on the upgrading thread

 private:
  std::shared_ptr<sim::PowerlineDevice> device_;
  link::SimWire wire_{clock};
  std::unique_ptr<link::Link> link_;
  std::unique_ptr<mme::MessageLayer> layer_;
  mutable std::mutex progressMutex_;  // guards progress_
  std::vector<std::pair<std::size_t, std::size_t>> progress_;
};

// A bench with a HomePlug AV local device.
class AvBench : public Bench {
 public:
  explicit AvBench(int chipId, int configStatus = 0)
      : Bench([&](Clock& clock) {
          sim::AvDeviceConfig config;
          config.mac = kAvDeviceMac;
          config.chipId = chipId;
          config.configBlockStatus = configStatus;
          return sim::makeAvDevice(config, clock);
        }) {}
  sim::AvDevice& device() { return static_cast<sim::AvDevice&>(simulated()); }
  upgrade::LocalTarget target(const char* chip) const { return {0, kAvDeviceMac, chip}; }
};

// A bench with a HomePlug Turbo local device.
class TurboBench : public Bench {
 public:
  explicit TurboBench(bool loaderAtFixedAddress = false)
      : Bench([&](Clock&) {
          sim::Hp1DeviceConfig config;
          config.mac = kTurboDeviceMac;
          config.turbo = true;
          config.deviceKind = 2;
          config.loaderAtFixedAddress = loaderAtFixedAddress;
          return std::make_shared<sim::Hp1Device>(config);
        }),
        local(0, upgrade::LocalFamily::Turbo, kTurboDeviceMac) {}
  sim::Hp1Device& device() { return static_cast<sim::Hp1Device&>(simulated()); }

  upgrade::FixedLocalDevice local;
};

// A firmware image of exactly `size` bytes (a loader and a firmware image, chained).
inline std::vector<std::uint8_t> firmwareOfSize(const std::string& text, std::size_t size) {
  const std::size_t overhead = sim::makeFirmwareImage(text, 1024).size() - 1024;
  return sim::makeFirmwareImage(text, size - overhead);
}

}  // namespace corvane::test
