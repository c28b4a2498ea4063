// SPDX-License-Identifier: GPL-3.0-or-later
// Local detection of HomePlug AV devices, and a home network scanned end to
// end on the simulated wire.
#include <algorithm>
#include <memory>
#include <vector>

#include "discovery_bench.h"

namespace corvane::discovery::testing {
namespace {

// Runs device detection and whole scans against simulated adapters, then reads the results from
// the card, device and database tables. The detection tests build a DiscoveryBench card by card
// and call a single step. The network tests load "home-av" in a ScenarioBench, start the engine
// and advance it by full steps. Time moves only on the bench's manual clock, so a test can count
// steps exactly.
constexpr Mac kLocalMac{0x00, 0xB0, 0x52, 0x5C, 0xB0, 0x01};
constexpr char kOldInt6400Firmware[] = "INT6000-MAC-4-1-4102-00-3679-20090724-FINAL-B";

TEST(AvDetection, Int6400WhoseTextSaysInt6000ShowsTheChipFound) {
  DiscoveryBench bench;
  // Chip id 3 is the INT6400, while the firmware text begins with INT6000. The two disagree on
  // purpose, to show which one wins.
  bench.addCard(avDevice(kLocalMac, 3, kOldInt6400Firmware, "HomePlugAV", bench.clock));
  // Detection sends frames through the cards, so they have to be open first.
  bench.link.openAllCards();
  ASSERT_TRUE(bench.discovery.detectAvLocalDevices());
  const Discovery& d = bench.discovery;
  EXPECT_TRUE(d.currentIsAv());
  EXPECT_EQ(d.avChipText(), "INT6400");
  // Only the chip name at the front is replaced; the rest of the firmware text stays as the device
  // sent it.
  EXPECT_EQ(d.avVersionText(), "INT6400-MAC-4-1-4102-00-3679-20090724-FINAL-B");
  EXPECT_EQ(d.localTexts(0).chip, "INT6400");
  const LocalDevice& local = d.localDevice(0);
  EXPECT_EQ(local.deviceMac, kLocalMac);
  EXPECT_EQ(local.deviceType, kTypeAv);
  EXPECT_EQ(local.present, 1);
  EXPECT_EQ(local.parametersReadable, 1);
  EXPECT_EQ(d.deviceTypeName(0), "HomePlug AV Device");
}

TEST(AvDetection, OnlyTheCurrentCardsDeviceSetsTheFamilyFlag) {
  for (const int current : {0, 1}) {
    DiscoveryBench bench;
    // Nothing is cabled to card 0, so no device answers there.
    bench.addCard(nullptr);
    bench.addCard(avDevice(kLocalMac, 2, "", "HomePlugAV", bench.clock));
    bench.link.openAllCards();
    bench.discovery.setCurrentCard(current);
    // True in both rounds: a device on any card counts as found, even if the current card has
    // none.
    EXPECT_TRUE(bench.discovery.detectAvLocalDevices());
    EXPECT_EQ(bench.discovery.currentIsAv(), current == 1) << "current card " << current;
    EXPECT_EQ(bench.discovery.currentCard(), current) << "detection gives the current card back";
    EXPECT_EQ(bench.discovery.localDevice(0).present, 0);
    EXPECT_EQ(bench.discovery.localDevice(1).present, 1);
    EXPECT_EQ(bench.discovery.localDevice(1).deviceMac, kLocalMac);
    // The firmware text is empty, so the name can only come from chip id 2.
    EXPECT_EQ(bench.discovery.localTexts(1).chip, "INT6300");
  }
}

// Every card is searched for every family at once: an AV adapter on one card
// does not hide the HomePlug 1.0 adapter on another.
TEST(AvDetection, EveryCardIsSearchedForEveryFamily) {
  DiscoveryBench bench;
  const Mac hp1Mac{0x00, 0x50, 0xC2, 0, 0, 1};
  bench.addCard(hp1Device(hp1Mac, false, 3, "HomePlug"));
  bench.addCard(avDevice(kLocalMac, 3, "", "HomePlugAV", bench.clock));
  bool upgradeEnabled = false;
  // Set before the step, which calls it. The lambda keeps a reference to upgradeEnabled, so the
  // value seen below is the one from the last call.
  bench.discovery.services.enableUpgradeButton = [&](bool on) { upgradeEnabled = on; };
  EXPECT_TRUE(bench.discovery.runFullScanStep());
  const LocalDevice& hp1 = bench.discovery.localDevice(0);
  EXPECT_EQ(hp1.present, 1);
  EXPECT_EQ(hp1.deviceType, kTypeHomePlug1);
  EXPECT_EQ(hp1.deviceMac, hp1Mac);
  EXPECT_EQ(bench.discovery.localDevice(1).present, 1);
  EXPECT_EQ(bench.discovery.localDevice(1).deviceType, kTypeAv);
  EXPECT_EQ(bench.discovery.localDevice(1).deviceMac, kLocalMac);
  EXPECT_TRUE(upgradeEnabled);
  // The flag follows the current card, which has the HomePlug 1.0 adapter, although an AV device
  // was found on card 1.
  EXPECT_FALSE(bench.discovery.currentIsAv()) << "card 0 is current";
}

// Passes every frame on to the adapter behind it, noting the current card
// at that moment.
class CurrentCardWatch final : public link::WireStation {
 public:
  CurrentCardWatch(std::shared_ptr<link::WireStation> adapter, const Discovery& discovery, std::vector<int>& seen)
      : adapter_(std::move(adapter)), discovery_(discovery), seen_(seen) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    seen_.push_back(discovery_.currentCard());
    adapter_->onFrame(frame, length, reply);
  }

 private:
  std::shared_ptr<link::WireStation> adapter_;
  const Discovery& discovery_;
  std::vector<int>& seen_;
};

// Every request names the card it goes on: probing the cards, identifying
// an AV device and reading a Turbo device's firmware on a card that is not
// the current one never make another card current, even for a moment.
TEST(AvDetection, ProbingEveryCardLeavesTheCurrentCardAsItWas) {
  DiscoveryBench bench;
  std::vector<int> seen;
  const Mac hp1Mac{0x00, 0x50, 0xC2, 0, 0, 1};
  const Mac turboMac{0x00, 0x50, 0xC2, 0, 0, 2};
  const std::shared_ptr<sim::PowerlineDevice> adapters[] = {
      hp1Device(hp1Mac, false, 3, "HomePlug"), hp1Device(turboMac, true, 2, "HomePlug"),
      avDevice(kLocalMac, 3, "", "HomePlugAV", bench.clock)};
  for (int card = 0; card < 3; ++card) {
    bench.wire.addInterface(cardName(card), cardMac(card));
    bench.medium.add(adapters[card]);
    bench.wire.attach(cardName(card), std::make_shared<CurrentCardWatch>(
                                          std::make_shared<sim::EthernetPort>(adapters[card]), bench.discovery, seen));
  }
  bench.discovery.setCurrentCard(2);
  EXPECT_TRUE(bench.discovery.runFullScanStep());
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int card) { return card == 2; }));
  EXPECT_EQ(bench.discovery.localDevice(1).deviceType, kTypeTurbo);
  EXPECT_EQ(bench.discovery.localTexts(1).firmware, "Turbo firmware 2.1") << "the read named its card";
  EXPECT_EQ(bench.discovery.localDevice(0).deviceType, kTypeHomePlug1);
  EXPECT_TRUE(bench.discovery.currentIsAv());
}

// These addresses have to match the devices of the "home-av" scenario, since the tests look the
// stations up by them.
const Mac kHomeLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kHomeRemotes[] = {{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02},
                            {0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03},
                            {0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04}};

TEST(HomeNetwork, OneCycleNamesThePublicNetworkAndEveryStationWithItsRate) {
  ScenarioBench bench("home-av");
  Discovery& d = bench.discovery;
  ASSERT_TRUE(d.startScanEngine(30, 3, true));
  EXPECT_TRUE(d.running());
  // Already known before the first cycle: starting the engine reads the key from the local device.
  EXPECT_EQ(d.avNetworkKey(), kPublicAvNetworkKey) << "read out of the parameter block";
  // runCycles also records new devices after each view refresh, and the database checks below rely
  // on that.
  bench.runCycles(1);

  const CardNetwork& card = d.cards()[0];
  EXPECT_EQ(card.cardMac, cardMac(0));
  EXPECT_EQ(card.localPresent, 1);
  EXPECT_EQ(card.localType, kTypeAv);
  EXPECT_EQ(card.localMac, kHomeLocal);
  EXPECT_EQ(fixedText(card.networkName), "HomePlugAV");
  EXPECT_TRUE(isPublicNetwork(fixedText(card.networkName), true));
  EXPECT_EQ(card.networkKey, kPublicAvNetworkKey);
  // Counts remote stations only; the local device has its own flag, checked above.
  EXPECT_EQ(card.presentCount, 3);

  struct Expected {
    Mac mac;
    double mbps;
    const char* firmwareStart;
  };
  // Each station has a different rate and chip, so values stored in the wrong slot would be
  // noticed.
  const Expected expected[] = {{kHomeRemotes[0], 200, "INT6400-MAC"},
                               {kHomeRemotes[1], 132, "INT6300"},
                               {kHomeRemotes[2], 80, "INT6000"}};
  for (const Expected& e : expected) {
    const RemoteDevice* slot = discovery::findRemote(card, e.mac);
    ASSERT_NE(slot, nullptr) << formatMac(e.mac);
    EXPECT_EQ(slot->present, 1);
    EXPECT_EQ(slot->remoteType, kRemoteAv);
    EXPECT_EQ(slot->rates.currentMbps, e.mbps) << formatMac(e.mac);
    EXPECT_TRUE(fixedText(slot->firmwareText).starts_with(e.firmwareStart)) << fixedText(slot->firmwareText);
    EXPECT_EQ(fixedText(slot->networkName), "HomePlugAV");
    EXPECT_NE(bench.database.findRecordByMac(e.mac), 0) << "every station got a record";
  }
  // The local device's record came first, then the stations in slot order.
  ASSERT_EQ(bench.database.recordCount(), 4);
  EXPECT_EQ(fixedText(bench.database.record(0).recordName), "Device 1");
  EXPECT_EQ(bench.database.record(0).recordMac, kHomeLocal);
  EXPECT_EQ(fixedText(bench.database.record(0).recordNetworkName), "HomePlugAV");
  EXPECT_EQ(fixedText(bench.database.record(3).recordName), "Device 4");
}

TEST(HomeNetwork, UnpluggedStationIsDroppedAtTheThirdSilentFullStep) {
  ScenarioBench bench("home-av");
  Discovery& d = bench.discovery;
  ASSERT_TRUE(d.startScanEngine(30, 3, true));
  // Its last answer is to the station list query of phase 3.
  while (d.scanPhase() <= 3) d.scanTimerTick();
  // The station must have been found before it is unplugged, or the steps below would count
  // nothing.
  ASSERT_NE(d.findRemote(kHomeRemotes[2]), nullptr);
  // From here on the station is silent, and each full step without an answer is a miss.
  bench.scenario().medium().remove(kHomeRemotes[2]);
  for (int step = 1; step <= 3; ++step) {
    bench.runCycles(1);
    const RemoteDevice* slot = d.findRemote(kHomeRemotes[2]);
    ASSERT_NE(slot, nullptr);
    // Steps 1 and 2 leave it present, so one or two lost answers don't drop a station; step 3
    // clears the flag.
    EXPECT_EQ(slot->present, step < 3 ? 1 : 0) << "full step " << step;
  }
  // The slot outlives the device: it can still be found by address, with present at 0 and its rate
  // cleared.
  const RemoteDevice* gone = d.findRemote(kHomeRemotes[2]);
  EXPECT_EQ(gone->missCount, 3u);
  EXPECT_EQ(gone->rates.currentMbps, 0);
  EXPECT_EQ(d.findRemote(kHomeRemotes[0])->present, 1);
  // Three stations less the dropped one.
  EXPECT_EQ(d.currentNetwork().presentCount, 2);
}

}  // namespace
}  // namespace corvane::discovery::testing
