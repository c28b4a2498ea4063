// SPDX-License-Identifier: GPL-3.0-or-later
// The remote device table: rates, replies, ageing and the statistics reply.
#include <gtest/gtest.h>

#include <vector>

#include "discovery/remote_table.h"
#include "platform/byte_writer.h"

namespace corvane::discovery {
namespace {

// Station replies, missed steps and statistics frames are fed into a card's remote table, and the
// slots are checked after each change. A reply enters or refreshes a station, ageing counts down
// the steps without one, and the statistics functions fill in rates for stations already entered,
// so a reply has to come before them. Raw rates are converted by device family, which is why some
// tests change a slot's type by hand. The last tests cover the AV station list and firmware texts,
// which are worked out without a table.
Mac station(std::uint8_t n) { return {0x00, 0x50, 0xC2, 0x00, 0x01, n}; }

const std::vector<std::uint8_t> kAvKey(16, 0xA5);

// The limit of 3 misses matches the value the ageing test passes to ageRemoteDevices. The local
// address differs from the ones station() makes, so it can test that the local device is kept out.
StationContext avContext() {
  StationContext context;
  context.localMac = {0x00, 0xB0, 0x52, 0x00, 0x00, 0x99};
  context.av = true;
  context.missesTillDrop = 3;
  context.networkKey = kAvKey;
  context.networkName = "MyNet";
  return context;
}

// The family decides only how the raw rate is converted; the two counters, 7 and 9, must arrive
// unchanged as fails and drops.
TEST(RateConversion, EachFamilyConvertsAsItsDevicesReport) {
  struct Case {
    const char* what;
    RateConversion conversion;
    std::uint16_t raw;
    double mbps;
  };
  const Case cases[] = {
      {"HomePlug 1.0: 1.0136 truncated", RateConversion::HomePlug1, 42, 1},
      {"HomePlug 1.0: -0.13 truncated toward zero", RateConversion::HomePlug1, 0, 0},
      {"HomePlug 1.0: full rate", RateConversion::HomePlug1, 588, 15},
      {"HomePlug AV: top rate byte", RateConversion::Av, 151, 200},
      {"HomePlug AV: integer arithmetic", RateConversion::Av, 100, 132},
      {"Turbo: first piece", RateConversion::Turbo, 252, 6},
      {"Turbo: second knee", RateConversion::Turbo, 519, 14},
      {"Turbo: top of the curve", RateConversion::Turbo, 2812, 85},
  };
  for (const Case& c : cases) {
    RateStats stats;
    updateRate(stats, c.raw, 7, 9, c.conversion);
    EXPECT_EQ(stats.currentMbps, c.mbps) << c.what;
    EXPECT_EQ(stats.fails, 7u) << c.what;
    EXPECT_EQ(stats.drops, 9u) << c.what;
  }
}

TEST(RateConversion, LowestHighestAndChangeMarkFollowTheRates) {
  RateStats stats;
  updateRate(stats, 151, 0, 0, RateConversion::Av);  // 200
  updateRate(stats, 100, 0, 0, RateConversion::Av);  // 132
  EXPECT_EQ(stats.lowestMbps, 132);
  EXPECT_EQ(stats.highestMbps, 200);
  EXPECT_EQ(stats.rateChanged, 1);

  // The current rate is preset to 132, which is also what raw 100 converts to, so the very first
  // update already meets an equal rate.
  RateStats steady;
  steady.currentMbps = 132;
  updateRate(steady, 100, 0, 0, RateConversion::Av);
  EXPECT_EQ(steady.rateChanged, 0) << "the same rate again is no change";
}

TEST(RemoteTable, ReplyEntersAndRefreshesADevice) {
  CardNetwork card;
  const StationContext context = avContext();
  RemoteDevice* slot = noteStationReply(card, station(1), context);
  ASSERT_EQ(slot, &card.remotes[0]);
  EXPECT_EQ(slot->present, 1);
  EXPECT_EQ(slot->missesLeft, 3);
  EXPECT_EQ(slot->remoteType, kRemoteAv);
  EXPECT_EQ(fixedText(slot->networkName), "MyNet");
  EXPECT_EQ(slot->networkKey[15], 0xA5);

  // The slot is made to look dropped and of another type. The next reply must revive it in place
  // with a full miss allowance, but must not overwrite the type with the one from the context.
  slot->remoteType = kRemoteTurbo;
  slot->present = 0;
  slot->missesLeft = 0;
  EXPECT_EQ(noteStationReply(card, station(1), context), slot);
  EXPECT_EQ(slot->present, 1);
  EXPECT_EQ(slot->missesLeft, 3);
  EXPECT_EQ(slot->remoteType, kRemoteTurbo) << "a known device keeps its type";
  EXPECT_EQ(slot->replyCount, 2u);

  EXPECT_EQ(noteStationReply(card, context.localMac, context), nullptr) << "the local device is not remote";
  EXPECT_EQ(noteStationReply(card, kZeroMac, context), nullptr);
  EXPECT_EQ(findRemote(card, kZeroMac), nullptr);
}

// The table has 32 slots and station n lands in slot n - 1. Once it is full, a newcomer replaces
// the last slot only. The planted miss count shows that the slot is cleared and not just given a
// new address.
TEST(RemoteTable, The33rdDeviceTakesOverSlot31) {
  CardNetwork card;
  for (std::uint8_t n = 1; n <= 32; ++n) noteStationReply(card, station(n), avContext());
  card.remotes[31].missCount = 5;
  RemoteDevice* slot = noteStationReply(card, station(33), avContext());
  ASSERT_EQ(slot, &card.remotes[31]);
  EXPECT_EQ(slot->mac, station(33));
  EXPECT_EQ(slot->missCount, 0u) << "the device that was there is forgotten";
  EXPECT_EQ(slot->replyCount, 1u);
  EXPECT_EQ(findRemote(card, station(32)), nullptr);
  EXPECT_EQ(card.remotes[30].mac, station(31));
}

TEST(RemoteTable, SilentDeviceIsDroppedAtTheThirdFullStep) {
  CardNetwork card;
  noteStationReply(card, station(1), avContext());
  noteStationReply(card, station(2), avContext());
  // A rate is set so that its return to 0 on dropping can be seen.
  card.remotes[0].rates.currentMbps = 132;
  for (int step = 1; step <= 2; ++step) {
    // The reply comes before the ageing so that device 2 starts each step with its full allowance,
    // while device 1 uses up one of its three.
    noteStationReply(card, station(2), avContext());  // device 2 keeps answering
    ageRemoteDevices(card, 3);
    EXPECT_EQ(card.remotes[0].present, 1) << "step " << step;
    EXPECT_EQ(card.presentCount, 2);
  }
  noteStationReply(card, station(2), avContext());
  ageRemoteDevices(card, 3);
  EXPECT_EQ(card.remotes[0].present, 0);
  EXPECT_EQ(card.remotes[0].rates.currentMbps, 0);
  EXPECT_EQ(card.remotes[0].missCount, 3u);
  EXPECT_EQ(card.remotes[0].mac, station(1)) << "a dropped device keeps its slot";
  EXPECT_EQ(card.presentCount, 1);
}

// A statistics reply (entry 0x1A) with station entries of 12 bytes from byte 24.
struct StatsEntry {
  Mac mac;
  // The raw value is the unconverted rate; counter1 ends up in fails and counter2 in drops.
  std::uint16_t raw, counter1, counter2;
};
std::vector<std::uint8_t> statsReply(const std::vector<StatsEntry>& entries, std::uint16_t net1 = 0,
                                     std::uint16_t net2 = 0) {
  std::vector<std::uint8_t> frame(24, 0);
  frame[12] = 0x88;
  frame[13] = 0x7B;
  frame[15] = 0x1A;
  frame[20] = static_cast<std::uint8_t>(net1);
  frame[21] = static_cast<std::uint8_t>(net1 >> 8);
  frame[22] = static_cast<std::uint8_t>(net2);
  frame[23] = static_cast<std::uint8_t>(net2 >> 8);
  // The 24 header bytes must be in place first, because the writer adds the entries behind them.
  ByteWriter out(frame);
  for (const StatsEntry& e : entries) {
    out.mac(e.mac);
    out.le16(e.raw);
    out.le16(e.counter1);
    out.le16(e.counter2);
  }
  return frame;
}

TEST(StatisticsReply, StationRatesMatchWithTheGroupBitIgnoredAndTurboRescaled) {
  CardNetwork card;
  StationContext context = avContext();
  context.av = false;
  noteStationReply(card, station(1), context);
  noteStationReply(card, station(2), context);
  card.remotes[1].remoteType = kRemoteTurbo;
  Mac flagged = station(1);
  flagged[0] |= 0x01;
  takeStationStats(card, statsReply({{station(2), 1000, 0, 0}, {flagged, 42, 4, 5}}));
  EXPECT_EQ(card.remotes[0].rates.currentMbps, 1);
  EXPECT_EQ(card.remotes[0].rates.fails, 4u);
  EXPECT_EQ(card.remotes[0].rates.drops, 5u);
  // 1,000 capped at 519, times 85 / 14 gives 3,151, which reads as 85 Mbit/s.
  EXPECT_EQ(card.remotes[1].rates.currentMbps, 85);
}

TEST(StatisticsReply, EntriesBeyondTheFrameAreNotRead) {
  CardNetwork card;
  noteStationReply(card, station(1), avContext());
  auto frame = statsReply({{station(1), 420, 0, 0}});
  // The frame shrinks from 36 to 35 bytes. The raw rate is not zero, so a rate still at 0 shows
  // that the incomplete entry was skipped as a whole.
  frame.resize(frame.size() - 1);  // the entry is one byte short
  takeStationStats(card, frame);
  EXPECT_EQ(card.remotes[0].rates.currentMbps, 0);
}

// The second slot has no rate, so the average covers the first alone; counting the third as well
// would give 55 and not about 10. The network's own counters come from the frame header.
TEST(StatisticsReply, NetworkAverageStopsAtTheFirstSlotWithoutRate) {
  CardNetwork card;
  for (std::uint8_t n = 1; n <= 3; ++n) noteStationReply(card, station(n), avContext());
  card.remotes[0].rates.currentMbps = 10;
  card.remotes[1].rates.currentMbps = 0;
  card.remotes[2].rates.currentMbps = 100;
  takeNetworkRate(card, statsReply({}, 11, 12));
  // 10 Mbit/s x 42 = raw 420, read back as 11.3: 11.
  EXPECT_EQ(card.networkStats.currentMbps, 11);
  EXPECT_EQ(card.networkStats.fails, 11u);
  EXPECT_EQ(card.networkStats.drops, 12u);

  // A card without stations has nothing to average and must give 0, without dividing by a count of
  // zero.
  CardNetwork empty;
  takeNetworkRate(empty, statsReply({}));
  EXPECT_EQ(empty.networkStats.currentMbps, 0);
}

// An entry takes 15 bytes, with the address first and the rate byte at offset 13. Two entries from
// frame byte 39 end at 69, exactly the frame length set here.
TEST(AvStationList, StationsComeFromTheFirstNetworkOfTheConfirmation) {
  mme::AvResult confirmation;
  // Frame byte n is record byte n + 8: the count at frame byte 38, entries from 39.
  confirmation.put8(46, 2);
  confirmation.putBytes(47, station(7));
  confirmation.put8(47 + 13, 151);
  confirmation.putBytes(47 + 15, station(8));
  confirmation.put8(47 + 15 + 13, 100);
  confirmation.setFrameLength(39 + 2 * 15);
  const auto stations = avStationList(confirmation);
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].mac, station(7));
  EXPECT_EQ(stations[0].rateByte, 151);
  EXPECT_EQ(stations[1].mac, station(8));

  // A count past the frame's end drops the whole list, even the entries that fit.
  confirmation.setFrameLength(39 + 2 * 15 - 1);
  EXPECT_TRUE(avStationList(confirmation).empty());
  // A count of 255 would need 39 + 255 x 15 = 3,864 bytes, far more than the 1,514 given.
  mme::AvResult huge;
  huge.put8(46, 255);
  huge.setFrameLength(1514);
  EXPECT_TRUE(avStationList(huge).empty()) << "never past the frame";
}

TEST(FirmwareText, ChipNameReplacesInt6000) {
  EXPECT_EQ(replaceChipName("INT6000-MAC-3-4-3400-00-2144", "INT6400"), "INT6400-MAC-3-4-3400-00-2144");
  EXPECT_EQ(replaceChipName("INT6000-MAC-3-4", ""), "INT6000-MAC-3-4") << "an unknown chip changes nothing";
  // The text before the chip name is cut off and the name replaced. Text without INT6000 comes
  // back unchanged.
  EXPECT_EQ(remoteFirmwareText("v1 INT6000-MAC-3", "INT6300"), "INT6300-MAC-3");
  EXPECT_EQ(remoteFirmwareText("MAC-3", "INT6300"), "MAC-3");
}

}  // namespace
}  // namespace corvane::discovery
