// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated powerline: who hears whom, rates, and the faults it puts on
// the frames that cross it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "av_bench.h"
#include "sim/av_device.h"
#include "sim/medium.h"

namespace corvane::test {
namespace {

using sim::DeviceFamily;

// An adapter that only has an address, a family and a key.
class KeyOnlyDevice final : public sim::PowerlineDevice {
 public:
  // The key is fixed here and both frame methods do nothing, so tests with this device depend on
  // the medium's own choice of who hears whom.
  KeyOnlyDevice(Mac mac, DeviceFamily family, security::KeyBlock key) : mac_(mac), family_(family), key_(key) {}
  Mac mac() const override { return mac_; }
  DeviceFamily family() const override { return family_; }
  security::KeyBlock networkKey() const override { return key_; }
  void fromEthernet(const std::uint8_t*, std::size_t, const link::ReplyFn&) override {}
  void fromPowerline(const std::uint8_t*, std::size_t, const link::ReplyFn&) override {}

 private:
  Mac mac_;
  DeviceFamily family_;
  security::KeyBlock key_;
};

// The addresses differ in the last byte alone, so they sort in the order of n.
Mac macOf(std::uint8_t n) { return Mac{0x00, 0x0B, 0x3B, 0x00, 0x00, n}; }

// Sorted, so a comparison does not depend on the order in which the medium lists its devices.
std::vector<Mac> macsOf(const std::vector<std::shared_ptr<sim::PowerlineDevice>>& devices) {
  std::vector<Mac> macs;
  for (const auto& d : devices) macs.push_back(d->mac());
  std::sort(macs.begin(), macs.end());
  return macs;
}

// Station 1 is the one that asks. Station 2 differs in family and key tail but is still a peer,
// station 3 has another key, and station 4 has the same key in the AV family. That gives peers {2}
// and same wiring {2, 3}.
TEST(Medium, AdaptersHearTheirOwnFamilyWithTheSameKey) {
  security::KeyBlock hp1Key = security::deriveHomePlug1Key("HomePlug");
  security::KeyBlock hp1KeyOtherTail = hp1Key;
  hp1KeyOtherTail[12] ^= 0xFF;  // beyond the 8 bytes that count
  security::KeyBlock otherKey = security::deriveHomePlug1Key("Elsewhere");
  sim::Medium medium;
  auto hp1 = std::make_shared<KeyOnlyDevice>(macOf(1), DeviceFamily::HomePlug1, hp1Key);
  medium.add(hp1);
  medium.add(std::make_shared<KeyOnlyDevice>(macOf(2), DeviceFamily::Turbo, hp1KeyOtherTail));
  medium.add(std::make_shared<KeyOnlyDevice>(macOf(3), DeviceFamily::HomePlug1, otherKey));
  medium.add(std::make_shared<KeyOnlyDevice>(macOf(4), DeviceFamily::Av, hp1Key));

  EXPECT_EQ(macsOf(medium.peersOf(*hp1)), (std::vector<Mac>{macOf(2)}));
  EXPECT_EQ(macsOf(medium.onSameWiring(*hp1)), (std::vector<Mac>{macOf(2), macOf(3)}));
  // Station 3 is still on the wiring afterwards, but its key differs, so no peer is left.
  medium.remove(macOf(2));
  EXPECT_TRUE(medium.peersOf(*hp1).empty());
}

// With just 1 to 2 set at 100, the way back reads 100 too. Setting 2 to 1 at 50 then changes that
// direction alone, and a pair never set reads 0.
TEST(Medium, RatesAreSymmetricUnlessSetBothWays) {
  sim::Medium medium;
  medium.setRate(macOf(1), macOf(2), 100);
  EXPECT_EQ(medium.rate(macOf(2), macOf(1)), 100);
  medium.setRate(macOf(2), macOf(1), 50);
  EXPECT_EQ(medium.rate(macOf(1), macOf(2)), 100);
  EXPECT_EQ(medium.rate(macOf(2), macOf(1)), 50);
  EXPECT_EQ(medium.rate(macOf(1), macOf(3)), 0);
}

const Mac kRemote{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};

// Returns the number of answers rather than the first one, so that doubled frames show.
std::size_t answersFrom(AvBench& bench, const Mac& to, unsigned waitMs = 20) {
  return bench.exchange(avRequest(to, bench.card, kGetVersion), waitMs).size();
}

TEST(Medium, FaultsApplyToWhatCrossesThePowerline) {
  struct Case {
    const char* name;
    // The values are the loss rate, the duplication rate, the extra delay in milliseconds, and
    // whether the local adapter's answers suffer too. With duplication at 1.0 the request arrives
    // twice and each of the two answers is doubled, hence 4.
    sim::MediumFaults faults;
    std::size_t remoteAnswers;
    std::size_t localAnswers;
  } cases[] = {
      {"no faults", {}, 1, 1},
      {"every frame lost", {1.0, 0.0, 0, false}, 0, 1},
      {"every frame doubled on both crossings", {0.0, 1.0, 0, false}, 4, 1},
      {"local answers lost too", {1.0, 0.0, 0, true}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh bench for each row keeps frames and clock time of one fault from reaching the next.
    AvBench bench;
    bench.network->scenario().medium().setFaults(c.faults);
    EXPECT_EQ(answersFrom(bench, kRemote), c.remoteAnswers);
    EXPECT_EQ(answersFrom(bench, sim::kAvLocalAddress), c.localAnswers);
  }
}

TEST(Medium, ExtraDelayHoldsBridgedAnswersBack) {
  AvBench bench;
  bench.network->scenario().medium().setFaults({0.0, 0.0, 50, false});
  // 40 ms is shorter than the 50 ms of extra delay, so nothing may have arrived yet.
  EXPECT_EQ(answersFrom(bench, kRemote, 40), 0u);
  // A further 100 ms makes the held answer due; the next exchange then collects it together with
  // its own.
  bench.clock.advance(100);
  EXPECT_EQ(bench.exchange(avRequest(sim::kAvLocalAddress, bench.card, kGetVersion)).size(), 2u)
      << "the late answer and the local one";
}

TEST(Medium, LossKeepsAKeyFromReachingTheRemoteAdapter) {
  AvBench bench;
  auto& scenario = bench.network->scenario();
  scenario.medium().setFaults({1.0, 0.0, 0, false});
  std::string password;
  for (const auto& info : scenario.deviceInfo())
    if (info.mac == kRemote) password = info.password;
  const auto before = scenario.avDevice(kRemote)->nmk();
  const Frame f = bench.ask(avRequest(bench.local, bench.card, kSetKey,
                                      setKeyBody(security::deriveNetworkMembershipKey("Lost Net"), kProtectWithDak,
                                                 kRemote, security::deriveDeviceAccessKey(password))));
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[20], 0) << "the local adapter confirms the relay all the same";
  EXPECT_EQ(scenario.avDevice(kRemote)->nmk(), before);
}

TEST(Medium, ARestartingAdapterLeavesTheNetworkForAWhile) {
  AvBench bench;
  auto remote = bench.network->scenario().avDevice(kRemote);
  // The block is written back as it was read, so the restart comes from the commit and not from
  // new settings.
  const Frame block = remote->module(2);
  // The remote's own host commits a new parameter block: it restarts.
  sim::AvDevice& device = *remote;
  link::ReplyFn ignore = [](std::vector<std::uint8_t>, unsigned) {};
  // A write carries at most 1,024 bytes and the last one takes the rest. A block of 7,992 bytes
  // would go as seven full writes and one of 824.
  for (std::size_t at = 0; at < block.size(); at += 1024) {
    const Frame w = avRequest(kRemote, bench.card, kWriteModule,
                              writeModuleBody(2, static_cast<std::uint32_t>(at), &block[at],
                                              std::min<std::size_t>(1024, block.size() - at)));
    device.fromEthernet(w.data(), w.size(), ignore);
  }
  const Frame commit = avRequest(kRemote, bench.card, kCommit, {0x12});
  device.fromEthernet(commit.data(), commit.size(), ignore);
  ASSERT_TRUE(device.rebooting());

  // The restarting remote is missing from the list, which returns to three stations once the
  // reboot time has passed.
  EXPECT_EQ(stationsOf(bench.ask(avRequest(bench.local, bench.card, kNetworkInfo))).size(), 2u);
  bench.clock.advance(5000);
  EXPECT_EQ(stationsOf(bench.ask(avRequest(bench.local, bench.card, kNetworkInfo))).size(), 3u);
}

TEST(Medium, TwoHostsOnTwoCardsReachEachOthersAdapterAtOnce) {
  const std::string text = R"({"cards": [{}, {}], "devices": [
      {"family": "av", "card": 0, "mac": "00:B0:52:00:10:01", "password": "PW-ZERO"},
      {"family": "av", "card": 1, "mac": "00:B0:52:00:10:02", "password": "PW-ONE"}]})";
  ManualClock clock;
  std::string error;
  auto scenario = sim::parseScenario(text, "two hosts", clock, error);
  ASSERT_TRUE(scenario) << error;
  sim::SimulatedNetwork network(std::move(scenario), clock);
  const Mac adapters[] = {*parseMac("00:B0:52:00:10:01"), *parseMac("00:B0:52:00:10:02")};
  const security::KeyBlock before = network.scenario().avDevice(adapters[0])->nmk();

  constexpr int kRounds = 200;
  int answers[2] = {0, 0};
  // Runs on two threads at once. Each writes its own element of answers, and the totals are read
  // after both joins, so the counters need no lock.
  auto host = [&](int card) {
    link::OpenError openError;
    auto handle = network.open(sim::simCardInterface(card), link::OpenParams{}, openError);
    const Mac self = sim::simCardMac(card);
    const Mac other = adapters[1 - card];
    // Matches neither PW-ZERO nor PW-ONE, so the relayed key requests carry a device key that
    // neither adapter has.
    const security::KeyBlock wrong = security::deriveDeviceAccessKey("NOT-IT");
    const link::FrameSink count = [&](const std::uint8_t* b, std::size_t n) {
      if (n > 16 && b[12] == 0x88 && b[13] == 0xE1) ++answers[card];
    };
    auto drain = [&] {
      // One dispatch hands over at most 16 frames, so it is repeated until nothing is left.
      while (handle->dispatch(16, count) > 0) {
      }
    };
    // Three requests a round, one answer each: 200 rounds make the 600 expected on each card.
    for (int i = 0; i < kRounds; ++i) {
      for (const Frame& f : {avRequest(other, self, kGetVersion), avRequest(adapters[card], self, kNetworkInfo),
                             avRequest(adapters[card], self, kSetKey,
                                       setKeyBody(before, kProtectWithDak, other, wrong))})
        handle->send(f.data(), f.size());
      clock.advance(5);
      drain();
    }
    // Answers to the last round may not be due yet; this brings them in before the final count.
    clock.advance(50);
    drain();
  };
  std::thread first(host, 0);
  std::thread second(host, 1);
  first.join();
  second.join();
  EXPECT_EQ(answers[0], 3 * kRounds);
  EXPECT_EQ(answers[1], 3 * kRounds);
  EXPECT_EQ(network.scenario().avDevice(adapters[1])->nmk(), before);
}

}  // namespace
}  // namespace corvane::test
