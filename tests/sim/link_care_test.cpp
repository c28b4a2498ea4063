// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated AV adapter's links and care: tone maps that follow the
// scenario's rates, counters that follow the traffic, restart, factory
// defaults, and stations of another maker that answer only the standard
// discover list. What it sends is read by our decoders and by tshark.
#include <gtest/gtest.h>

#include <numeric>

#include "av_bench.h"
#include "mme/av_encoders.h"
#include "mme/link_quality.h"
#include "mme/tshark_capture.h"
#include "sim/av_device.h"

namespace corvane::test {
namespace {

// The number in each name is the rate in Mbps the tone map test expects for that station; the 132
// station is expected at 120 in the receive direction.
const Mac kRemote200{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};
const Mac kRemote132{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};
const Mac kRemote80{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04};
// The default bench's adapter does not hear this station. In the mixed-av scenario it is heard,
// but through the discover list alone.
const Mac kOtherMaker{0x00, 0x1F, 0x3F, 0x7E, 0x00, 0x05};

// Works for encoders that need nothing beyond the two addresses; requests that also name a peer
// have their own helpers below. Without a destination the frame goes to the local-device address,
// so the adapter on the card takes it.
Frame built(std::size_t (*encode)(const Mac&, const Mac&, std::span<std::uint8_t>), const Mac& from,
            const Mac& to = sim::kAvLocalAddress) {
  Frame buffer(mme::kAvRequestBufferSize);
  // The encoder fills the full-size buffer first and returns the length used; resize then cuts the
  // tail and keeps the bytes written.
  buffer.resize(encode(from, to, buffer));
  return buffer;
}

// The peer is the station at the far end of the link asked about, not the destination of the
// frame. The type chooses the transmit or the receive map.
Frame toneMapRequest(const Mac& from, std::uint16_t type, const Mac& peer, std::uint8_t slot = 0) {
  Frame buffer(mme::kAvRequestBufferSize);
  buffer.resize(mme::encodeToneMapRequest(from, sim::kAvLocalAddress, buffer, type, peer, slot));
  return buffer;
}

Frame linkStatsRequest(const Mac& from, const Mac& peer) {
  Frame buffer(mme::kAvRequestBufferSize);
  buffer.resize(mme::encodeLinkStatsRequest(from, sim::kAvLocalAddress, buffer, peer));
  return buffer;
}

// The range must lie inside the map and count must not be zero.
double meanBits(const mme::ToneMap& map, std::size_t first, std::size_t count) {
  // The 0.0 start value makes the sum a double. With an integer 0 the division would drop the
  // fraction and could hide a small difference between the two ends of the band.
  return std::accumulate(map.bits.begin() + first, map.bits.begin() + first + count, 0.0) / count;
}

// Each row reads the slots in use and then one slot past them. For the 80 Mbps station, slots 0
// and 1 must decode and slot 2 must come back with a status other than 0.
TEST(SimLinks, ToneMapsFollowTheScenarioRatesAndFadeTowardsTheTopOfTheBand) {
  AvBench bench;
  struct Case {
    Mac peer;
    std::uint16_t type;
    double mbps;
    std::uint8_t slots;
  } cases[] = {{kRemote200, mme::kMsgToneMapTx, 200, 1},
               {kRemote132, mme::kMsgToneMapTx, 132, 1},
               {kRemote132, mme::kMsgToneMapRx, 120, 1},
               {kRemote80, mme::kMsgToneMapRx, 80, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(formatMac(c.peer) + " " + std::to_string(c.type));
    for (std::uint8_t slot = 0; slot < c.slots; ++slot) {
      const Frame answer = bench.ask(toneMapRequest(bench.card, c.type, c.peer, slot));
      mme::ToneMap map;
      // A confirm carries the type of its request plus one, which is how the decoder is told which
      // direction to expect.
      ASSERT_EQ(mme::decodeToneMap(answer, static_cast<std::uint16_t>(c.type + 1), map), mme::DecodeStatus::Ok);
      EXPECT_EQ(map.status, 0);
      EXPECT_EQ(map.slot, slot);
      EXPECT_EQ(map.toneMapsInUse, c.slots);
      EXPECT_NEAR(map.rateMbps(), c.mbps, 0.5);
      // Averages over 200 carriers at each end are compared, so single carriers may differ without
      // failing the test.
      EXPECT_GT(meanBits(map, 0, 200), meanBits(map, mme::kCarrierCount - 200, 200));
    }
    const Frame beyond = bench.ask(toneMapRequest(bench.card, c.type, c.peer, c.slots));
    // Byte 20 is read as the status, so the length is asserted first: a missing answer ends the
    // test here instead of reading past an empty frame.
    ASSERT_GT(beyond.size(), 20u);
    EXPECT_NE(beyond[20], 0) << "a slot not in use";
  }
  const Frame stranger = bench.ask(toneMapRequest(bench.card, mme::kMsgToneMapTx, kOtherMaker));
  ASSERT_GT(stranger.size(), 20u);
  EXPECT_EQ(stranger[20], 0x01) << "a station the adapter does not hear";
}

TEST(SimLinks, LinkCountersGrowWithTheFramesBridgedToTheStation) {
  AvBench bench;
  // EXPECT is used because ASSERT returns without a value, which does not compile in a lambda that
  // returns the counters.
  auto counters = [&] {
    mme::LinkStats stats;
    EXPECT_EQ(mme::decodeLinkStats(bench.ask(linkStatsRequest(bench.card, kRemote132)), stats),
              mme::DecodeStatus::Ok);
    return stats.counters;
  };
  const mme::LinkCounters before = counters();
  // Each round sends one request out over the link and brings one answer back, so both
  // acknowledged counters must rise by exactly 300.
  for (int i = 0; i < 300; ++i) bench.ask(avRequest(kRemote132, bench.card, kGetVersion), 4);
  const mme::LinkCounters after = counters();
  EXPECT_EQ(after.txAcknowledged - before.txAcknowledged, 300u);
  EXPECT_EQ(after.rxAcknowledged - before.rxAcknowledged, 300u);
  // Blocks and collisions are held to growth alone, since their number per frame is not part of
  // what this test fixes.
  EXPECT_GT(after.txBlocksPassed, before.txBlocksPassed);
  EXPECT_GT(after.txCollided, before.txCollided);
  EXPECT_EQ(counters().txAcknowledged, after.txAcknowledged) << "asking for counters is not link traffic";
}

TEST(SimCare, RestartSilencesTheAdapterForItsRebootTimeAndKeepsItsState) {
  AvBench bench("private-av");
  auto local = bench.network->scenario().avDevice(bench.local);
  auto remote = bench.network->scenario().avDevice(kRemote132);
  // A copy from before the restart. Both stations are compared with it later, as they share the
  // private network's key.
  const security::KeyBlock key = local->nmk();
  // The local adapter, by the local-device address.
  Frame answer = bench.ask(built(mme::encodeResetDevice, bench.card));
  ASSERT_GT(answer.size(), 20u);
  EXPECT_EQ(answer[20], 0);
  EXPECT_TRUE(local->rebooting());
  EXPECT_TRUE(bench.ask(avRequest(sim::kAvLocalAddress, bench.card, kGetVersion)).empty());
  // The clock is moved by hand, so the reboot passes without real waiting.
  bench.clock.advance(3000);
  EXPECT_FALSE(bench.ask(avRequest(sim::kAvLocalAddress, bench.card, kGetVersion)).empty());
  EXPECT_EQ(local->nmk(), key);
  // A remote station, through the local adapter: it leaves the network for its reboot.
  answer = bench.ask(built(mme::encodeResetDevice, bench.card, kRemote132));
  ASSERT_GT(answer.size(), 20u);
  // The source address shows that the remote confirmed the reset itself, before falling silent.
  EXPECT_EQ(sourceOf(answer), kRemote132);
  EXPECT_EQ(remote->rebootCount(), 1);
  // Asks the local adapter anew on each call, so the same check serves during the reboot and after
  // it.
  auto listed = [&] {
    for (const StationEntry& s : stationsOf(bench.ask(avRequest(sim::kAvLocalAddress, bench.card, kNetworkInfo))))
      if (s.mac == kRemote132) return true;
    return false;
  };
  EXPECT_FALSE(listed());
  bench.clock.advance(3000);
  EXPECT_TRUE(listed());
  EXPECT_EQ(remote->nmk(), key);
}

TEST(SimCare, FactoryDefaultsPutTheFactoryKeyAndKeepThePassword) {
  AvBench bench("private-av");
  auto local = bench.network->scenario().avDevice(bench.local);
  const security::KeyBlock dak = local->dak();
  const security::KeyBlock publicKey = security::deriveNetworkMembershipKey("HomePlugAV");
  // If the network already used the public key, the comparison after the reset would prove
  // nothing.
  ASSERT_NE(local->nmk(), publicKey);
  const Frame answer = bench.ask(built(mme::encodeFactoryDefaults, bench.card));
  ASSERT_GT(answer.size(), 20u);
  EXPECT_EQ(answer[20], 0);
  EXPECT_EQ(local->nmk(), publicKey);
  const Frame block = local->parameterBlock();
  // The key is looked for at offset 100 of the stored block as well, so the reset has to reach the
  // block and not just the key in use.
  EXPECT_TRUE(std::equal(publicKey.begin(), publicKey.end(), block.begin() + 100));
  EXPECT_EQ(local->dak(), dak);
  EXPECT_EQ(local->rebootCount(), 1);
  // A remote station takes no factory reset from afar.
  EXPECT_TRUE(bench.ask(built(mme::encodeFactoryDefaults, bench.card, kRemote132)).empty());
}

TEST(SimCare, OtherMakersStationsAnswerOnlyTheStandardDiscoverList) {
  AvBench bench("mixed-av");
  std::vector<mme::DiscoveredStation> heard;
  ASSERT_EQ(mme::decodeDiscoverList(bench.ask(built(mme::encodeDiscoverList, bench.card, bench.local)), heard),
            mme::DecodeStatus::Ok);
  // The count includes the other maker's station, which the next check picks out by address.
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(),
                          [](const mme::DiscoveredStation& s) { return s.mac == kOtherMaker && s.sameNetwork; }));
  for (const StationEntry& s : stationsOf(bench.ask(avRequest(sim::kAvLocalAddress, bench.card, kNetworkInfo))))
    EXPECT_NE(s.mac, kOtherMaker) << "vendor network information leaves it out";
  EXPECT_TRUE(bench.ask(avRequest(kOtherMaker, bench.card, kGetVersion)).empty());
  EXPECT_EQ(bench.network->scenario().avDevice(bench.local)->chipId(), 3);
  EXPECT_EQ(bench.network->scenario().avDevice(Mac{0x00, 0xB0, 0x52, 0x5C, 0xB0, 0x02})->chipId(), 0x20);
}

TEST(SimLinks, TsharkReadsTheSimulatorsAnswersAsTheirMessages) {
  if (mme::testing::findTshark().empty()) GTEST_SKIP() << "tshark is not installed";
  AvBench bench("mixed-av");
  const Mac peer{0x00, 0xB0, 0x52, 0x5C, 0xB0, 0x02};
  // The reset comes last because it takes the peer off the network for its reboot; asked earlier,
  // it would silence the requests after it.
  const std::vector<std::pair<Frame, std::string>> asked{
      {toneMapRequest(bench.card, mme::kMsgToneMapTx, peer), "homeplug_av.tone_map_tx_cnf"},
      {toneMapRequest(bench.card, mme::kMsgToneMapRx, peer), "homeplug_av.tone_map_rx_cnf"},
      {linkStatsRequest(bench.card, peer), "homeplug_av.lnk_stats_cnf"},
      {built(mme::encodeDiscoverList, bench.card, bench.local), "homeplug_av.cc_disc_list_cnf"},
      {built(mme::encodeResetDevice, bench.card, peer), "homeplug_av.rs_dev_cnf"},
  };
  std::vector<Frame> answers;
  for (const auto& [request, name] : asked) answers.push_back(bench.ask(request));
  const auto dissected = mme::testing::packets(mme::testing::dissect(answers));
  // Packets are matched to requests by index, so a missing packet would shift the rest and blame
  // the wrong message.
  ASSERT_EQ(dissected.size(), answers.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(asked[i].second);
    // The quotes are part of the search, so a longer field name that starts the same way does not
    // count.
    EXPECT_NE(dissected[i].find("name=\"" + asked[i].second + "\""), std::string::npos);
    EXPECT_EQ(dissected[i].find("_ws.malformed"), std::string::npos);
    EXPECT_EQ(dissected[i].find("Severity level: Error"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::test
