// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small powerline network: the card's local adapter L and remote A on the
// public HomePlug network, remote B on another network; every answer that
// reaches the card's Ethernet segment is recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/hp1_device.h"
#include "sim_hp1/requests.h"

namespace corvane::sim::testing {

inline constexpr Mac kLocalMac{0x00, 0x50, 0xC2, 0x00, 0x00, 0x01};
inline constexpr Mac kRemoteAMac{0x00, 0x50, 0xC2, 0x00, 0x00, 0x0A};
inline constexpr Mac kRemoteBMac{0x00, 0x50, 0xC2, 0x00, 0x00, 0x0B};
inline constexpr const char* kPasswordA = "AAAA-BBBB-CCCC-DDDD";

class Hp1NetworkTest : public ::testing::Test {
 protected:
  void build(bool turbo) {
    local = remoteA = remoteB = nullptr;
    medium = std::make_unique<Medium>(1);
    const auto make = [&](const Mac& mac, const char* password, const char* network) {
      Hp1DeviceConfig config;
      config.mac = mac;
      config.turbo = turbo;
      config.deviceKind = turbo ? 2 : 3;
      config.devicePassword = password;
      config.networkKey = security::deriveHomePlug1Key(network);
      auto device = std::make_shared<Hp1Device>(config);
      medium->add(device);
      return device;
    };
    local = make(kLocalMac, "LOCAL-PASS-WORD-0001", "HomePlug");
    remoteA = make(kRemoteAMac, kPasswordA, "HomePlug");
    remoteB = make(kRemoteBMac, "BBBB-BBBB-BBBB-BBBB", "SomeOtherNetwork");
    medium->setRate(kLocalMac, kRemoteAMac, turbo ? 60 : 12);
    medium->setRate(kLocalMac, kRemoteBMac, 8);
  }

  // Sends a frame on the card to the local adapter; returns what came back.
  std::vector<Frame> send(const Frame& frame) {
    std::vector<Frame> answers;
    local->fromEthernet(frame.data(), frame.size(), [&](Frame f, unsigned) { answers.push_back(std::move(f)); });
    return answers;
  }

  static std::vector<Frame> ofType(const std::vector<Frame>& frames, std::uint8_t type) {
    std::vector<Frame> out;
    for (const auto& f : frames)
      if (f.size() > 15 && f[15] == type) out.push_back(f);
    return out;
  }
  static Mac sourceOf(const Frame& f) { return macFromBytes(f.data() + 6); }
  static Hp1Key first8(const security::KeyBlock& key) {
    Hp1Key out{};
    std::copy_n(key.begin(), 8, out.begin());
    return out;
  }

  std::unique_ptr<Medium> medium;
  std::shared_ptr<Hp1Device> local, remoteA, remoteB;
};

}  // namespace corvane::sim::testing
