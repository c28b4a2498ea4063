// SPDX-License-Identifier: GPL-3.0-or-later
// The link-quality confirmations (tone maps, link statistics, the standard
// discover list): fixtures decoded into their fields, every prefix a clean
// "truncated", nonsense fields "invalid", and tshark reading each fixture
// as the message it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "mme/link_quality.h"
#include "mme_fixture.h"
#include "tshark_capture.h"

namespace corvane::mme::testing {
namespace {

// Builds link-quality confirmations as hex text and checks what the decoders make of them. The
// builder functions supply sound frames, and fixtures() pairs these with a decoder, the number of
// bytes the message really needs, and one field that tshark should show. The prefix test and the
// tshark test both walk that list, so a fixture added there gets both checks. The remaining tests
// compare decoded fields with the known contents, or spoil one field at a time and expect Invalid.
std::string repeat(const std::string& hexBytes, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += hexBytes;
  return out;
}

// The 14 bytes up to the EtherType: destination kCardMac, source kDeviceMac. Whatever a builder
// appends therefore starts at byte 14, the message version.
const std::string kToDevice = "020000000001 00b052123456 88e1 ";

// Carriers alternate 256-QAM (8 bits) and 1024-QAM (10 bits); the last
// byte holds only carrier 1,154.
Bytes toneMapFixture(const char* type, const std::string& trailer = "") {
  // The header, status, slot, map count and carrier count (83 04, low byte first, is 1,155) take
  // 25 bytes. Each carrier has four bits, low half first, so 0x76 gives code 6 and then code 7.
  // 577 such bytes cover carriers 0 to 1,153, and with the last byte the frame is 603 long. The
  // receive form adds a three-byte trailer, making 606.
  return hex(kToDevice + "00 " + type + " 00b052 00 01 02 8304" + repeat("76", 577) + "06" + trailer);
}

// Counters 1 to 9 in their order, then the two turbo sums and no intervals.
Bytes linkStatsFixture(std::uint8_t direction = 2) {
  // Eleven counters of eight bytes, low byte first, each holding its own position as its value.
  // They follow 24 bytes of header and leading fields, so 24 + 88 + 1 gives exactly 113 and no
  // padding is added.
  std::string counters;
  for (int v = 1; v <= 11; ++v) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", v);
    counters += std::string(byte) + "00000000000000 ";
  }
  // Only 2 is written as such; other arguments give direction 00.
  const std::string dir = direction == 2 ? "02" : "00";
  return hex(kToDevice + "00 31a0 00b052 00 " + dir + " 01 03 " + counters + "00", 113);
}

// Two stations (one of our network) and one other network.
Bytes discoverListFixture(const std::string& firstMac = "001f3f7e0005") {
  // 20 bytes up to the station count, two stations of 12 bytes, a network count and one network of
  // 13 bytes make 58; the last two bytes of the 60 are padding.
  return hex(kToDevice + "01 1500 0000 02 " + firstMac + " 02 01 0a 00 0c 6e  00b052aabbcc 03 00 0b 00 10 32" +
                 " 01 0102030405060f 0b 00 01 01 0000",
             60);
}

// The decoders take different output types, so `decode` hides the output and hands back only the
// status, which lets one loop drive them all.
struct Fixture {
  std::string name;
  Bytes frame;
  std::size_t content;  // the bytes the message needs; the rest is padding
  std::function<DecodeStatus(std::span<const std::uint8_t>)> decode;
  std::string tsharkField, tsharkValue;
};

std::vector<Fixture> fixtures() {
  auto toneMap = [](std::uint16_t type) {
    // The type is captured by value because the returned function outlives the call that made it.
    return [type](std::span<const std::uint8_t> f) {
      ToneMap map;
      return decodeToneMap(f, type, map);
    };
  };
  return {
      {"transmit tone map", toneMapFixture("71a0"), 603, toneMap(0xA071), "homeplug_av.tone_map_tx_cnf.num_act", "1155"},
      {"receive tone map", toneMapFixture("91a0", "00 20 00"), 606, toneMap(0xA091), "homeplug_av.tone_map_rx_cnf.num_act",
       "1155"},
      {"link statistics", linkStatsFixture(), 113,
       [](std::span<const std::uint8_t> f) {
         LinkStats stats;
         return decodeLinkStats(f, stats);
       },
       "homeplug_av.lnk_stats.rx.pbs_fail", "9"},
      {"discover list", discoverListFixture(), 58,
       [](std::span<const std::uint8_t> f) {
         std::vector<DiscoveredStation> stations;
         return decodeDiscoverList(f, stations);
       },
       "homeplug_av.cc_disc_list_cnf.sta_info.mac", "00:1f:3f:7e:00:05"},
  };
}

TEST(LinkQualityFrames, ToneMapGivesBitsPerCarrierAverageAndRate) {
  for (const auto& [type, frame] : {std::pair{std::uint16_t{0xA071}, toneMapFixture("71a0")},
                                    std::pair{std::uint16_t{0xA091}, toneMapFixture("91a0", "00 20 00")}}) {
    ToneMap map;
    ASSERT_EQ(decodeToneMap(frame, type, map), DecodeStatus::Ok);
    EXPECT_EQ(map.status, 0);
    EXPECT_EQ(map.slot, 1);
    EXPECT_EQ(map.toneMapsInUse, 2);
    EXPECT_EQ(map.activeCarriers, 1155);
    ASSERT_EQ(map.bits.size(), kCarrierCount);
    EXPECT_EQ(map.bits[0], 8);
    EXPECT_EQ(map.bits[1], 10);
    EXPECT_EQ(map.bits[1154], 8);
    // 577 pairs of 8 + 10 bits, plus 8 for the unpaired last carrier, make 10,394.
    EXPECT_EQ(map.totalBits(), 577u * 18 + 8);
    EXPECT_NEAR(map.averageBits(), (577.0 * 18 + 8) / 1155, 1e-9);
    // 10,394 bits a symbol, coded at 16/21, one symbol each 46.52 us.
    EXPECT_NEAR(map.rateMbps(), 10394 * 16.0 / 21.0 / 46.52, 1e-6);
  }
  EXPECT_NEAR(carrierFrequencyMHz(0), 1.806, 0.001);
  EXPECT_NEAR(carrierFrequencyMHz(kCarrierCount - 1), 29.98, 0.01);
}

TEST(LinkQualityFrames, LinkStatisticsGiveBothDirectionsCounters) {
  LinkStats stats;
  ASSERT_EQ(decodeLinkStats(linkStatsFixture(), stats), DecodeStatus::Ok);
  const LinkCounters& c = stats.counters;
  EXPECT_EQ(stats.linkId, 1);
  EXPECT_EQ(stats.tei, 3);
  // Every counter has a different value, so two swapped fields would show in the comparison.
  EXPECT_EQ((std::vector<std::uint64_t>{c.txAcknowledged, c.txCollided, c.txFailed, c.txBlocksPassed,
                                        c.txBlocksFailed, c.rxAcknowledged, c.rxFailed, c.rxBlocksPassed,
                                        c.rxBlocksFailed}),
            (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(LinkQualityFrames, DiscoverListGivesEveryStationHeard) {
  std::vector<DiscoveredStation> stations;
  ASSERT_EQ(decodeDiscoverList(discoverListFixture(), stations), DecodeStatus::Ok);
  // The frame also lists one other network, which must not be counted as a station.
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].mac, (Mac{0x00, 0x1F, 0x3F, 0x7E, 0x00, 0x05}));
  EXPECT_TRUE(stations[0].sameNetwork);
  EXPECT_EQ(stations[0].averageBle, 0x6E);
  EXPECT_EQ(stations[1].mac, (Mac{0x00, 0xB0, 0x52, 0xAA, 0xBB, 0xCC}));
  EXPECT_FALSE(stations[1].sameNetwork);
}

TEST(LinkQualityFrames, EveryPrefixIsTruncatedAndNeverDecoded) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(f.decode(f.frame), DecodeStatus::Ok);
    // Truncated is required right up to the last needed byte, and Ok from there on. For the
    // discover list that is 58, so losing only padding does no harm.
    for (std::size_t cut = 0; cut < f.content; ++cut)
      EXPECT_EQ(f.decode(std::span(f.frame.data(), cut)), DecodeStatus::Truncated) << cut;
    EXPECT_EQ(f.decode(std::span(f.frame.data(), f.content)), DecodeStatus::Ok);
  }
}

TEST(LinkQualityFrames, FieldsThatMakeNoSenseAreInvalid) {
  Bytes badCode = toneMapFixture("71a0");
  // Byte 30 is the sixth carrier byte and holds carriers 10 and 11; code 9 lands in the high half,
  // on carrier 11.
  badCode[30] = 0x96;  // modulation code 9 does not exist
  Bytes tooManyCarriers = toneMapFixture("71a0");
  // Byte 24 keeps its 0x04, so the count reads as 0x04D0, or 1,232, which is above the 1,155 the
  // fixture has.
  tooManyCarriers[23] = 0xD0;  // 2,000 active carriers
  Bytes vendorMismatch = toneMapFixture("71a0");
  vendorMismatch[19] = 0x53;
  // The lowest bit of the first address byte marks a group address, which cannot belong to a
  // single station.
  Bytes groupStation = discoverListFixture("011f3f7e0005");
  Bytes wrongVersion = discoverListFixture();
  wrongVersion[14] = 0x00;
  ToneMap map;
  LinkStats stats;
  std::vector<DiscoveredStation> stations;
  EXPECT_EQ(decodeToneMap(badCode, 0xA071, map), DecodeStatus::Invalid);
  EXPECT_EQ(decodeToneMap(tooManyCarriers, 0xA071, map), DecodeStatus::Invalid);
  EXPECT_EQ(decodeToneMap(vendorMismatch, 0xA071, map), DecodeStatus::Invalid);
  // The frame also has the wrong type for this call, so the result shows that the length is judged
  // first.
  EXPECT_EQ(decodeToneMap(toneMapFixture("71a0"), 0xA091, map), DecodeStatus::Truncated) << "a receive map is longer";
  EXPECT_EQ(decodeToneMap(toneMapFixture("71a0"), 0xA039, map), DecodeStatus::Invalid);
  EXPECT_EQ(decodeLinkStats(linkStatsFixture(0), stats), DecodeStatus::Invalid);
  EXPECT_EQ(decodeDiscoverList(groupStation, stations), DecodeStatus::Invalid);
  EXPECT_EQ(decodeDiscoverList(wrongVersion, stations), DecodeStatus::Invalid);
  EXPECT_TRUE(stations.empty()) << "nothing is handed out from a frame that failed";
}

TEST(LinkQualityFrames, TsharkReadsEveryFixtureAsItsMessage) {
  if (findTshark().empty()) GTEST_SKIP() << "tshark is not installed";
  const std::vector<Fixture> all = fixtures();
  std::vector<Bytes> frames;
  for (const Fixture& f : all) frames.push_back(f.frame);
  const auto dissected = packets(dissect(frames));
  // Must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(dissected.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Fixture& f = all[i];
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(hasField(dissected[i], f.tsharkField, f.tsharkValue)) << dissected[i].substr(0, 3000);
    // The expected field may be read correctly while a later part of the frame is not, so the
    // dissection is also searched for complaints.
    EXPECT_EQ(dissected[i].find("_ws.malformed"), std::string::npos);
    EXPECT_EQ(dissected[i].find("Severity level: Error"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane::mme::testing
