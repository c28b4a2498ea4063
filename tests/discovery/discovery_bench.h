// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Discovery over the in-process wire, on a clock that moves only when waits
// sleep: either cards and adapters that a test puts together (DiscoveryBench)
// or a named simulated network (ScenarioBench), each with a fresh device
// database in a folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "support/temp_folder.h"
#include "discovery/discovery.h"
#include "link/sim_wire.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "sim/av_device.h"
#include "sim/hp1_device.h"
#include "sim/medium.h"
#include "sim/scenario.h"

namespace corvane::discovery::testing {

using TempDir = corvane::test::TempFolder;

inline Mac cardMac(int index) { return {0x02, 0x43, 0x56, 0x53, 0x00, static_cast<std::uint8_t>(index + 1)}; }
inline std::string cardName(int index) { return "sim" + std::to_string(index); }

inline std::shared_ptr<sim::Hp1Device> hp1Device(const Mac& mac, bool turbo, int kind, const char* network) {
  sim::Hp1DeviceConfig config;
  config.mac = mac;
  config.turbo = turbo;
  config.deviceKind = kind;
  config.devicePassword = "DEVICE-PASSWORD-0001";
  config.networkKey = security::deriveHomePlug1Key(network);
  config.firmwareText = "Turbo firmware 2.1";
  return std::make_shared<sim::Hp1Device>(config);
}

inline std::shared_ptr<sim::AvDevice> avDevice(const Mac& mac, int chipId, const std::string& firmware,
                                               const char* network, Clock& clock) {
  sim::AvDeviceConfig config;
  config.mac = mac;
  config.chipId = chipId;
  config.firmwareText = firmware;
  config.devicePassword = "AVDEVICE-PASSWORD";
  config.nmk = security::deriveNetworkMembershipKey(network);
  return sim::makeAvDevice(config, clock);
}

// Between the wire and a local AV adapter: drops its parameter block reads
// (read module, 0xA024) while `dropping` is set, so the key read fails.
class KeyReadDropper final : public link::WireStation {
 public:
  KeyReadDropper(std::shared_ptr<sim::AvDevice> device, const bool& dropping)
      : device_(std::move(device)), dropping_(dropping) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    const bool keyRead =
        length > 16 && frame[12] == 0x88 && frame[13] == 0xE1 && frame[15] == 0x24 && frame[16] == 0xA0;
    if (dropping_ && keyRead) return;
    device_->fromEthernet(frame, length, reply);
  }

 private:
  std::shared_ptr<sim::AvDevice> device_;
  const bool& dropping_;
};

// Everything above the capture backend.
class DiscoveryRig {
 public:
  DiscoveryRig(link::CaptureBackend& backend, Clock& clock) : link(backend, clock) {}

  // One tick of the scan timer, and the time to the next: the replies of the
  // tick's requests arrive meanwhile, as they do between a real timer's ticks.
  void timerTick() {
    discovery.scanTimerTick();
    link.clock().sleepMs(discovery.timerIntervalMs());
  }
  // Runs timer ticks until `fullSteps` full steps have passed.
  void runCycles(int fullSteps) {
    int seen = 0;
    discovery.services.refreshDeviceViews = [&](int phase) {
      if (phase == kFullStepPhase) ++seen;
      recordNewDevices(database, discovery.currentNetwork());
    };
    for (int tick = 0; seen < fullSteps && tick < 100000; ++tick) timerTick();
    discovery.services.refreshDeviceViews = nullptr;
  }

  ScriptedUserInterface ui;
  TempDir folder;
  store::DeviceDatabase database{folder.file("Corvane.data"), ui};
  link::Link link;
  mme::MessageLayer layer{link};
  link::DeviceLock lock;
  Discovery discovery{link, layer, database, lock};
};

struct WireParts {
  ManualClock clock;
  sim::Medium medium{1};  // before the wire: the wire's stations refer to its adapters
  link::SimWire wire{clock};
};

class DiscoveryBench : public WireParts, public DiscoveryRig {
 public:
  DiscoveryBench() : DiscoveryRig(wire, clock) {}

  // A card, with the adapter cabled to it (none: nothing answers).
  void addCard(std::shared_ptr<sim::PowerlineDevice> local) {
    const int index = cards_++;
    wire.addInterface(cardName(index), cardMac(index));
    if (!local) return;
    medium.add(local);
    wire.attach(cardName(index), std::make_shared<sim::EthernetPort>(local));
  }
  // A card whose AV adapter loses its key reads while `dropping` is set.
  void addCardDroppingKeyReads(std::shared_ptr<sim::AvDevice> local, const bool& dropping) {
    const int index = cards_++;
    wire.addInterface(cardName(index), cardMac(index));
    medium.add(local);
    wire.attach(cardName(index), std::make_shared<KeyReadDropper>(local, dropping));
  }
  void addRemote(std::shared_ptr<sim::PowerlineDevice> device) { medium.add(std::move(device)); }

  // Frames the program sent on a card, of one HomePlug 1.0 entry type.
  std::vector<std::vector<std::uint8_t>> sentOfType(int card, std::uint8_t entryType) const {
    std::vector<std::vector<std::uint8_t>> out;
    for (auto& frame : wire.sentFrames(cardName(card)))
      if (frame.size() > 15 && frame[12] == 0x88 && frame[13] == 0x7B && frame[15] == entryType)
        out.push_back(frame);
    return out;
  }

 private:
  int cards_ = 0;
};

struct ScenarioParts {
  explicit ScenarioParts(const std::string& name) {
    std::string error;
    network = sim::makeSimulatedNetwork(name, clock, error);
    if (!network) ADD_FAILURE() << error;
  }
  ManualClock clock;
  std::unique_ptr<sim::SimulatedNetwork> network;
};

class ScenarioBench : public ScenarioParts, public DiscoveryRig {
 public:
  explicit ScenarioBench(const std::string& name) : ScenarioParts(name), DiscoveryRig(*network, clock) {}
  sim::Scenario& scenario() { return network->scenario(); }
};

}  // namespace corvane::discovery::testing
