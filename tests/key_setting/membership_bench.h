// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key setting over discovery on the simulated wire: a bench of discovery's
// tests with the automatic-scanning switch, the key setting and the
// password workflow on top, and helpers to give records passwords and to
// look at the simulated adapters' keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/auto_scan.h"
#include "discovery/discovery_bench.h"
#include "discovery/record_new_devices.h"
#include "security/device_password.h"
#include "security/key_setting.h"
#include "security/privacy.h"

namespace corvane::security::testing {

using discovery::testing::DiscoveryBench;
using discovery::testing::ScenarioBench;

using Hp1Key = sim::Hp1Key;

inline Hp1Key hp1KeyOf(const std::string& text) {
  const KeyBlock key = deriveHomePlug1Key(text);
  Hp1Key out{};
  std::copy_n(key.begin(), out.size(), out.begin());
  return out;
}

// A HomePlug 1.0 (or Turbo) adapter with its own device password.
inline std::shared_ptr<sim::Hp1Device> hp1Adapter(const Mac& mac, bool turbo, const char* password,
                                                  const char* network) {
  sim::Hp1DeviceConfig config;
  config.mac = mac;
  config.turbo = turbo;
  config.deviceKind = turbo ? 2 : 3;
  config.devicePassword = password;
  config.networkKey = deriveHomePlug1Key(network);
  return std::make_shared<sim::Hp1Device>(config);
}

inline std::shared_ptr<sim::AvDevice> avAdapter(const Mac& mac, const char* password, const char* network,
                                                Clock& clock) {
  sim::AvDeviceConfig config;
  config.mac = mac;
  config.devicePassword = password;
  config.nmk = deriveNetworkMembershipKey(network);
  return sim::makeAvDevice(config, clock);
}

template <typename Base>
class MembershipBench : public Base {
 public:
  template <typename... Args>
  explicit MembershipBench(Args&&... args) : Base(std::forward<Args>(args)...) {
    this->discovery.services.tickMayRun = [this] { return autoScan.tickMayRun(); };
    this->discovery.services.setAutoScan = [this](bool on) { autoScan.setAutoScan(on); };
    this->discovery.services.appendParameterLog = [this](int kind, std::span<const std::uint8_t> image) {
      appendParameterLog(logPath(), kind, image);
    };
  }

  std::string logPath() const { return this->folder.file("Corvane.log"); }

  // The first full step and one scan cycle: local device, network name,
  // remote table and a record for every device seen.
  void scan() {
    ASSERT_TRUE(this->discovery.startScanEngine(30, 3, true)) << "no local device found";
    refreshCycles(1);
  }

  // Scan cycles whose list refresh gives new devices records, as the Main page's does.
  void refreshCycles(int fullSteps) {
    int seen = 0;
    this->discovery.services.refreshDeviceViews = [&](int phase) {
      if (phase == discovery::kFullStepPhase) ++seen;
      discovery::recordNewDevices(this->database, this->discovery.currentNetwork());
    };
    // Each tick followed by the time to the next, in which its requests are answered.
    for (int tick = 0; seen < fullSteps && tick < 100000; ++tick) {
      this->discovery.scanTimerTick();
      this->link.clock().sleepMs(this->discovery.timerIntervalMs());
    }
    this->discovery.services.refreshDeviceViews = nullptr;
  }

  // The record of a device, made when missing, with this password.
  void givePassword(const Mac& mac, const std::string& password) {
    int index = this->database.findRecordByMac(mac);
    if (index == 0) {
      store::DeviceRecord record;
      record.recordMac = mac;
      discovery::setFixedText(record.recordName, this->database.freeDeviceName());
      index = this->database.appendRecord(record);
    }
    discovery::setFixedText(this->database.recordAt(index)->devicePassword, password);
  }

  std::string storedPassword(const Mac& mac) {
    const store::DeviceRecord* record = this->database.recordAt(this->database.findRecordByMac(mac));
    return record ? std::string(discovery::fixedText(record->devicePassword)) : std::string("(no record)");
  }

  std::string cardNetworkName() { return std::string(discovery::fixedText(this->discovery.currentNetwork().networkName)); }

  app::AutoScanSwitch autoScan;
  KeySetting keys{this->link, this->lock, this->layer, this->discovery,
                  KeySettingServices{[this](bool on) { return autoScan.setAutoScan(on); }, logPath()}};
  PasswordWorkflow flow{keys, this->database, this->ui, {}};
};

using ScenarioMembership = MembershipBench<ScenarioBench>;
using WireMembership = MembershipBench<DiscoveryBench>;

inline const Mac kAvLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
inline const Mac kAvMember{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};
inline const Mac kAvNewcomer{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04};

// The local adapter and one station on "Corvane Private", a second station
// on "Elsewhere": the add must find the second by its password alone.
struct PrivateAv {
  static constexpr char kMemberPassword[] = "MEMB-ERPA-SSWR-D001";
  static constexpr char kNewPassword[] = "GARG-EPAS-SWRD-0001";
  PrivateAv() {
    bench.addCardDroppingKeyReads(local, dropKeyReads);
    bench.addRemote(member);
    bench.addRemote(newcomer);
    store::DeviceRecord mine;
    mine.recordMac = kAvLocal;
    discovery::setFixedText(mine.recordName, "Device 1");
    discovery::setFixedText(mine.recordNetworkName, "Corvane Private");
    mine.recordKey = kPrivateKey;
    bench.database.appendRecord(mine);
    bench.scan();
    bench.ui.clear();
  }
  std::string password(const Mac& mac) { return bench.storedPassword(mac); }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& m : bench.ui.messages()) out.push_back(m.text);
    return out;
  }

  const KeyBlock kPrivateKey = deriveNetworkMembershipKey("Corvane Private");
  WireMembership bench;
  bool dropKeyReads = false;
  std::shared_ptr<sim::AvDevice> local = avAdapter(kAvLocal, "KQWJ-RMTB-HZEX-PLNA", "Corvane Private", bench.clock);
  std::shared_ptr<sim::AvDevice> member = avAdapter(kAvMember, kMemberPassword, "Corvane Private", bench.clock);
  std::shared_ptr<sim::AvDevice> newcomer = avAdapter(kAvNewcomer, kNewPassword, "Elsewhere", bench.clock);
};

}  // namespace corvane::security::testing
