// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli scan over a veth pair against corvane-sim, while a second
// sender on the simulator's end floods the segment with malformed and
// spoofed management frames: the scan must end in time and report the
// simulated home network exactly as without the flood.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli_scan/programs.h"
#include "hostile/attacker_thread.h"
#include "hostile/flood.h"
#include "hostile/quick_scan.h"
#include "link/adapter_table.h"
#include "link/pcap_backend.h"
#include "mme/frame_layout.h"
#include "mme/mme_fixture.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/mac.h"
#include "store/preferences.h"
#include "support/temp_folder.h"
#include "support/netns.h"

namespace corvane::test::hostile {
namespace {

using nlohmann::json;

// The flood's seed; CORVANE_HOSTILE_SEED replays another one.
constexpr std::uint32_t kDefaultSeed = 0x88E1887B;
constexpr int kCycles = 20;
// Ticks of 14 ms and 25 ticks a cycle: every phase meets the flood, 20 cycles take seconds.
constexpr std::int32_t kScanPeriod = 10;
// Far above a normal run: reaching it means the program hung.
constexpr int kScanTimeLimitSeconds = 240;
constexpr int kTimedOut = 124;  // timeout(1)'s status

const Mac kLocalDevice{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const std::map<std::string, int> kHomeRates{
    {"00:B0:52:5C:A0:02", 200}, {"00:B0:52:5C:A0:03", 132}, {"00:B0:52:5C:A0:04", 80}};

std::uint32_t seed() {
  const char* text = std::getenv("CORVANE_HOSTILE_SEED");
  return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)) : kDefaultSeed;
}

Segment homeSegment() {
  return {VethNamespace::kCardMac,
          kLocalDevice,
          {Mac{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02}, Mac{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03},
           Mac{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04}}};
}

// What the scan must say of the home network, flood or not.
void expectHomeNetwork(const json& output) {
  ASSERT_TRUE(output.is_object()) << "not JSON";
  ASSERT_EQ(output["cards"].size(), 1u) << output.dump();
  const json& card = output["cards"][0];
  const json& local = card["local"];
  ASSERT_TRUE(local.is_object()) << card.dump();
  EXPECT_EQ(local["family"], "av");
  EXPECT_EQ(local["mac"], formatMac(kLocalDevice));
  EXPECT_EQ(local["chip"], "INT6400");
  EXPECT_TRUE(local["firmware"].get<std::string>().starts_with("INT6400-MAC-")) << local["firmware"];
  EXPECT_EQ(card["network"], (json{{"name", "HomePlugAV"}, {"public", true}}));
  ASSERT_EQ(card["remotes"].size(), kHomeRates.size()) << card["remotes"].dump();
  for (const json& remote : card["remotes"]) {
    const std::string mac = remote["mac"];
    ASSERT_EQ(kHomeRates.count(mac), 1u) << mac;
    EXPECT_EQ(remote["rateMbps"], kHomeRates.at(mac)) << mac;
    EXPECT_EQ(remote["present"], true) << mac;
    EXPECT_EQ(remote["type"], "av") << mac;
    EXPECT_TRUE(remote["firmware"].get<std::string>().starts_with("INT6")) << remote["firmware"];
  }
}

void report(const FloodFigures& figures, std::uint32_t usedSeed, double seconds) {
  std::cout << "hostile LAN: seed 0x" << std::hex << usedSeed << std::dec << ", " << figures.sent
            << " frames sent (" << figures.refused << " refused by the library) in " << seconds << " s\n";
  for (const auto& [recipe, count] : figures.byRecipe) std::cout << "  " << count << "  " << recipe << "\n";
  ::testing::Test::RecordProperty("frames_sent", std::to_string(figures.sent));
  ::testing::Test::RecordProperty("seconds", std::to_string(seconds));
}

std::vector<std::string> scanCommand(const VethNamespace& ns, const TempFolder& work, int cycles) {
  return {"timeout", std::to_string(kScanTimeLimitSeconds), "ip", "netns", "exec", ns.name(), kCli, "--workdir",
          work.file(""), "scan", "--cycles", std::to_string(cycles), "--json", "--card", ns.cardEnd()};
}

TEST(HostileLan, ScanReportsTheHomeNetworkThroughAFloodOfForgedFrames) {
  VethNamespace ns("hl", VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--scenario", "home-av"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();

  // What a quiet segment shows.
  const Finished quiet = runToEnd(scanCommand(ns, *quickScanFolder(kScanPeriod), 1));
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  const json expected = json::parse(quiet.out, nullptr, false);
  expectHomeNetwork(expected);

  const std::uint32_t usedSeed = seed();
  Flood flood(ns.peerNamespace(), ns.peerEnd(), usedSeed, homeSegment());
  std::string error;
  ASSERT_TRUE(flood.start(error)) << error;
  const std::unique_ptr<TempFolder> work = quickScanFolder(kScanPeriod);
  const auto start = std::chrono::steady_clock::now();
  const Finished scan = runToEnd(scanCommand(ns, *work, kCycles));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const FloodFigures figures = flood.stop();
  report(figures, usedSeed, took.count());

  ASSERT_NE(scan.status, kTimedOut) << "the scan hung";
  ASSERT_EQ(scan.status, 0) << scan.err;
  const json output = json::parse(scan.out, nullptr, false);
  expectHomeNetwork(output);
  EXPECT_EQ(output, expected) << "the same report as on a quiet segment";
  EXPECT_GT(figures.sent, 0);
  EXPECT_EQ(sim.stop(), 0) << "the simulator survives the flood too: " << sim.err();
}

// With a snapshot length of 65,536 the kernel's capture ring held 32 frames:
// the answer behind a burst of 33 was dropped before the program looked.
TEST(HostileLan, CardCaptureHoldsABurstOfFrames) {
  VethNamespace ns("hb");
  CORVANE_REQUIRE_VETH(ns);
  link::PcapBackend backend;
  link::Link link(backend, SystemClock::instance());
  link.openAllCards();
  ASSERT_EQ(link.adapterCount(), 2) << "the two ends of the pair";
  link::OpenError error;
  auto sender = backend.open(ns.peerEnd(), link::OpenParams{}, error);
  ASSERT_TRUE(sender) << error.text;
  constexpr int kBurst = 500;
  HostileFrames noise(seed(), homeSegment());
  for (int i = 0; i < kBurst; ++i) {
    const Bytes frame = noise.next();
    ASSERT_TRUE(sender->send(frame.data(), frame.size()));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all delivered to the card's end
  int card = -1;
  for (int i = 0; i < link.adapterCount(); ++i)
    if (link.deviceName(i) == ns.cardEnd()) card = i;
  ASSERT_GE(card, 0);
  int taken = 0;
  while (link.receiveFrame(card)) ++taken;
  EXPECT_EQ(taken, kBurst);
}

// A rogue host on the LAN that sends version confirmations from its own
// address to the card, a thousand a second, and listens for what comes to it.
class RogueLocalAdapter {
 public:
  RogueLocalAdapter(std::string netns, std::string interface, const Mac& card)
      : claim_(makeClaim(card)),
        thread_(std::move(netns), std::move(interface), [this](link::RawHandle& handle, long) { step(handle); }) {}
  bool start() { return thread_.start(); }
  // How many set-key requests reached the rogue.
  int stop() {
    thread_.stop();
    return setKeysReceived_;
  }
  static constexpr Mac kAddress{0x00, 0xB0, 0x52, 0x66, 0x66, 0x66};

 private:
  static Bytes makeClaim(const Mac& card) {
    Bytes body{0x00, 0x03, 17};
    const std::string text = "INT6400-MAC-ROGUE";
    body.insert(body.end(), text.begin(), text.end());
    return mme::testing::avFrame(mme::kMsgGetVersion | mme::kConfirmBit, body, 96, kAddress, card);
  }
  void step(link::RawHandle& handle) {
    const link::FrameSink listen = [this](const std::uint8_t* frame, std::size_t length) {
      const bool setKey = length > 16 && frame[12] == 0x88 && frame[13] == 0xE1 &&
                          (frame[15] | frame[16] << 8) == mme::kMsgSetKey;
      if (setKey && macFromBytes(frame) == kAddress) ++setKeysReceived_;
    };
    handle.send(claim_.data(), claim_.size());
    handle.dispatch(0, listen);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  const Bytes claim_;
  std::atomic<int> setKeysReceived_{0};
  AttackerThread thread_;  // last: stopped before the rest goes
};

TEST(HostileLan, ARogueLocalAdapterOnTheLanGetsNoKey) {
  if (!isRoot()) GTEST_SKIP() << "needs root (network namespaces)";
  BridgedSegment lan("rg");
  ASSERT_TRUE(lan.ok()) << "could not build the bridged segment";
  Child sim({"ip", "netns", "exec", lan.deviceNamespace(), kSim, "--interface", lan.deviceEnd(), "--scenario",
             "home-av"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();
  RogueLocalAdapter rogue(lan.attackerNamespace(), lan.attackerEnd(), BridgedSegment::kCardMac);
  ASSERT_TRUE(rogue.start());

  const std::unique_ptr<TempFolder> work = quickScanFolder(kScanPeriod);
  const auto inCard = [&](std::vector<std::string> command) {
    std::vector<std::string> argv{"timeout", std::to_string(kScanTimeLimitSeconds), "ip", "netns", "exec",
                                  lan.cardNamespace(), kCli, "--workdir", work->file(""), "--card", lan.cardEnd()};
    argv.insert(argv.end(), command.begin(), command.end());
    return runToEnd(argv);
  };
  const Finished set = inCard({"set-network", "Secret Net 3", "--local-only"});
  EXPECT_EQ(rogue.stop(), 0) << "the rogue received a set-key";
  EXPECT_NE(set.status, 0) << set.out;

  // Without the rogue the adapter answers alone, still on the public network.
  const Finished scan = inCard({"scan", "--cycles", "1", "--json"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const json output = json::parse(scan.out, nullptr, false);
  ASSERT_TRUE(output.is_object()) << scan.out;
  const json& card = output["cards"][0];
  EXPECT_EQ(card["local"]["mac"], formatMac(kLocalDevice)) << card.dump();
  EXPECT_EQ(card["network"]["name"], "HomePlugAV") << card.dump();
  EXPECT_EQ(sim.stop(), 0) << sim.err();
}

}  // namespace
}  // namespace corvane::test::hostile
