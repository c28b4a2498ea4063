// SPDX-License-Identifier: GPL-3.0-or-later
// A Turbo adapter: vendor entries, its key setting and its loader.
#include <algorithm>
#include <numeric>
#include <string>

#include "sim/hp1_frames.h"
#include "sim_hp1/network_fixture.h"

namespace corvane::sim::testing {
namespace {

// Drives simulated Turbo adapters through vendor requests, the wrapped key set and a firmware
// upgrade, and checks replies, keys and flash content. Requests enter at the local adapter, and
// replies are picked out by type and source. The upgrade follows a fixed course: restart into the
// loader, write blocks, commit, verify, compare checksums, reset; status() reduces each exchange
// to one number. The raw-rate test needs no network: it runs the device's encoders against the
// program's own decoders.
class TurboNetwork : public Hp1NetworkTest {
 protected:
  void SetUp() override { build(true); }
};

// One length byte, then that many characters: a 12 at byte 26 gives bytes 27 to 38. The length is
// not checked against the frame.
std::string countedText(const Frame& f, std::size_t at) { return std::string(f.begin() + at + 1, f.begin() + at + 1 + f[at]); }

TEST_F(TurboNetwork, VersionReplyHasLocalAndRemoteForms) {
  const auto replies = ofType(send(vendorRequest(kBroadcastMac, 0x10)), 0x02);
  ASSERT_EQ(replies.size(), 2u);
  struct Case {
    Mac from;
    bool remote;
  };
  for (const Case c : {Case{kLocalMac, false}, Case{kRemoteAMac, true}}) {
    const auto f = std::find_if(replies.begin(), replies.end(), [&](const Frame& r) { return sourceOf(r) == c.from; });
    ASSERT_NE(f, replies.end()) << formatMac(c.from);
    EXPECT_TRUE(std::equal(f->begin() + 17, f->begin() + 20, std::begin({0x00, 0x04, 0x87})));
    // The request code 0x10 with bit 7 set; the rate reply turns 0x18 into 0x98 in the same way.
    EXPECT_EQ((*f)[20], 0x90);
    EXPECT_EQ((*f)[21] & 1, c.remote ? 1 : 0);
    EXPECT_NE((*f)[23], 1) << "the version is given in bytes 24 and 25";
    EXPECT_EQ((*f)[24], 1);
    EXPECT_EQ((*f)[25], 4);
    EXPECT_EQ(countedText(*f, 26), "Corvane Labs");
    // The product text starts right behind the vendor text: 27 + 12 = 39.
    EXPECT_EQ(countedText(*f, 27 + (*f)[26]), "PowerLink 85");
  }
}

TEST_F(TurboNetwork, StationRateReplyListsTheNetworkAtItsRates) {
  const auto replies = ofType(send(vendorRequest(kLocalMac, 0x18)), 0x02);
  ASSERT_EQ(replies.size(), 1u);
  const Frame& f = replies[0];
  EXPECT_EQ(f[20], 0x98);
  // Byte 16 is the stated entry length; less 3 and divided by 14 bytes a station, lengths from 17
  // to 30 count as one.
  ASSERT_EQ((f[16] - 3) / 14, 1) << "A only: B is on another network";
  EXPECT_EQ(macFromBytes(f.data() + 21), kRemoteAMac);
  // Big-endian here, unlike the rate in statistics replies; a raw 2005, for example, decodes to
  // 60.01 and is cut to 60.
  EXPECT_EQ(programTurboRateMbps(be16At(f, 27)), 60);
}

TEST(Hp1RawRates, ConvertBackToTheRateTheMediumGives) {
  struct Case {
    const char* encoding;
    std::uint16_t (*encode)(double);
    int (*decode)(unsigned);
    std::vector<int> mbps;
  };
  const Case cases[] = {
      {"HomePlug 1.0 statistics", hp1RawRate, programHp1Mbps, {0, 1, 5, 6, 13, 14}},
      {"Turbo station in statistics", turboStatsRawRate, programTurboStatsMbps, {0, 1, 14, 30, 60, 84, 85}},
      {"Turbo station rate reply", turboStationRawRate, programTurboRateMbps, {0, 1, 6, 7, 14, 15, 60, 85}},
  };
  // The decoders cut off fractions, so an encoder that lands a little low would read one Mbit/s
  // short. For the station rate the values cover both sides of the bends at 6 and 14.
  for (const auto& c : cases)
    for (const int m : c.mbps) EXPECT_EQ(c.decode(c.encode(m)), m) << c.encoding << " at " << m;
  EXPECT_EQ(programHp1Mbps(hp1RawRate(40)), 14) << "HomePlug 1.0 tops out at 14";
}

// The program's password test: the local device on a throw-away key, then
// the wrapped key set, which only the device whose own key it carries takes.
TEST_F(TurboNetwork, WrappedRemoteKeySetNeedsTheRightDeviceKey) {
  struct Case {
    const char* password;
    bool joins;
  };
  for (const Case c : {Case{kPasswordA, true}, Case{"WRONG-PASS-WORD-0000", false}}) {
    SetUp();
    const auto testKey = security::deriveHomePlug1Key("ThrowAwayKey");
    // After this L is alone on the throw-away key while A still holds the public one, so a later
    // confirmation from A can rest only on the device key in the wrapped frame.
    const auto localAnswers = send(keySlot(kLocalMac, 1, testKey, nullptr));
    ASSERT_EQ(ofType(localAnswers, 0x06).size(), 1u);
    EXPECT_EQ(sourceOf(ofType(localAnswers, 0x06)[0]), kLocalMac);
    ASSERT_EQ(first8(local->networkKey()), first8(testKey));

    const auto answers = send(turboWrappedKey(security::deriveHomePlug1Key(c.password), testKey));
    const auto confirmations = ofType(answers, 0x06);
    EXPECT_EQ(confirmations.size(), c.joins ? 1u : 0u) << c.password;
    if (c.joins) {
      EXPECT_EQ(sourceOf(confirmations[0]), kRemoteAMac);
    }
    EXPECT_EQ(first8(remoteA->networkKey()), first8(c.joins ? testKey : security::deriveHomePlug1Key("HomePlug")));
    EXPECT_EQ(first8(remoteB->networkKey()), first8(security::deriveHomePlug1Key("SomeOtherNetwork")));
    // Now on one network, A answers a broadcast parameters request (or not).
    const auto probe = ofType(send(parametersRequest(kBroadcastMac)), 0x08);
    // Sharing a network is shown by behaviour too: the broadcast gets an answer from A only if it
    // now holds L's key.
    EXPECT_EQ(std::any_of(probe.begin(), probe.end(), [](const Frame& f) { return sourceOf(f) == kRemoteAMac; }),
              c.joins);
  }
}

class TurboLoaderTest : public Hp1NetworkTest {
 protected:
  void SetUp() override { build(true); }

  // The status of the one loader response to a request, or -1 for none.
  int status(const Frame& request, Mac expectedSource = kLocalMac) {
    const auto responses = ofType(send(request), 0x10);
    if (responses.empty()) return -1;
    EXPECT_EQ(responses.size(), 1u);
    EXPECT_EQ(sourceOf(responses[0]), expectedSource);
    EXPECT_EQ(responses[0][17], request[17]);
    // Kept for callers that need more than the status, such as the checksum at byte 29. Without a
    // response it still holds the earlier one.
    lastResponse = responses[0];
    return responses[0][20];
  }

  Frame lastResponse;
};

TEST_F(TurboLoaderTest, UpgradeLeavesTheFlashHoldingImageAndConfiguration) {
  // 2500 bytes take three writes, of 1024, 1024 and 452; the last is padded with 572 zeros that
  // must not end up in flash.
  std::vector<std::uint8_t> image(2500), config(960);
  std::iota(image.begin(), image.end(), 7);
  std::iota(config.begin(), config.end(), 100);

  send(restartIntoLoader(kLocalMac));
  ASSERT_TRUE(local->inLoader());
  EXPECT_TRUE(ofType(send(statsRequest(kBroadcastMac)), 0x1A).empty()) << "the loader answers loader requests only";
  for (std::size_t offset = 0; offset < image.size(); offset += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, image.size() - offset);
    ASSERT_EQ(status(writeBlock(kLocalMac, 0x100, static_cast<std::uint32_t>(offset), image.data() + offset, n)), 0);
  }
  struct Section {
    std::uint32_t module;
    std::size_t from, size;
  };
  // Config bytes 384 to 447 lie between the second and third sections and are not written.
  const Section sections[] = {{0x10, 0, 128}, {0x20, 128, 256}, {0x80, 448, 512}};
  for (const auto& s : sections) ASSERT_EQ(status(writeBlock(kLocalMac, s.module, 0, config.data() + s.from, s.size)), 0);
  // 0x1B0 is 0x100 + 0x80 + 0x20 + 0x10, the four modules written above. The commit must come
  // before the verify request 0x84, which is refused while nothing is committed.
  ASSERT_EQ(status(loaderCommand(kLocalMac, 0x82, 0x1B0)), 0);
  ASSERT_EQ(status(loaderCommand(kLocalMac, 0x84, 0x40)), 0);

  ASSERT_EQ(status(loaderChecksum(kLocalMac, 0x100, 2500)), 0);
  EXPECT_EQ(be32At(lastResponse, 29), programChecksum(image.data(), image.size()));
  for (const auto& s : sections) {
    ASSERT_EQ(status(loaderChecksum(kLocalMac, s.module, static_cast<std::uint32_t>(s.size))), 0);
    EXPECT_EQ(be32At(lastResponse, 29), programChecksum(config.data() + s.from, s.size));
  }
  EXPECT_EQ(status(loaderFrame(kLocalMac, 0x7F, nullptr)), -1) << "a resetting device does not answer";

  EXPECT_FALSE(local->inLoader());
  EXPECT_EQ(local->resetCount(), 1);
  EXPECT_EQ(local->flash(0x100), image);
  for (const auto& s : sections)
    EXPECT_EQ(local->flash(s.module), std::vector<std::uint8_t>(config.begin() + s.from, config.begin() + s.from + s.size));
  EXPECT_EQ(ofType(send(statsRequest(kBroadcastMac)), 0x1A).size(), 2u) << "back on its network";
}

TEST_F(TurboLoaderTest, RefusedRequestsGetANonZeroStatusAndCommitNothing) {
  const std::vector<std::uint8_t> block(1024, 0xAB);
  // For n = 100 the stated length is 110; raising its low byte makes it 111.
  Frame misstated = writeBlock(kLocalMac, 0x100, 0, block.data(), 100);
  misstated[19] = static_cast<std::uint8_t>(misstated[19] + 1);  // parameter length not n + 10
  struct Case {
    const char* what;
    Frame request;
  };
  // The identity block would end at 100 + 100 = 200, past the 128 bytes that section has.
  const Case cases[] = {
      {"misstated parameter length", misstated},
      {"block past the identity section", writeBlock(kLocalMac, 0x10, 100, block.data(), 100)},
      {"unknown module", writeBlock(kLocalMac, 0x40, 0, block.data(), 16)},
      {"commit of a module never written", loaderCommand(kLocalMac, 0x82, 0x100)},
      {"verify before any commit", loaderCommand(kLocalMac, 0x84, 0x40)},
      {"checksum of an empty module", loaderChecksum(kLocalMac, 0x100, 4)},
  };
  send(restartIntoLoader(kLocalMac));
  // Above 0 rules out both success and the -1 that stands for no answer.
  for (const auto& c : cases) EXPECT_GT(status(c.request), 0) << c.what;
  EXPECT_TRUE(local->flash(0x100).empty());
  EXPECT_TRUE(local->flash(0x10).empty());
}

TEST_F(TurboLoaderTest, AnswersOnlyWhereItListens) {
  const std::uint8_t data[16] = {1, 2, 3};
  EXPECT_EQ(status(writeBlock(kLocalMac, 0x100, 0, data, 16)), -1) << "the running firmware has no loader";

  Hp1DeviceConfig config = local->config();
  config.loaderAtFixedAddress = true;
  // The replacement is not added to the medium, so only its own answers can come back.
  local = std::make_shared<Hp1Device>(config);
  send(restartIntoLoader(kLocalMac));
  EXPECT_EQ(status(writeBlock(kLocalMac, 0x100, 0, data, 16)), -1);
  // With the fixed address the loader no longer answers to the device's own address, and its
  // replies carry the fixed one as source.
  EXPECT_EQ(status(writeBlock(kTurboLoaderAddress, 0x100, 0, data, 16), kTurboLoaderAddress), 0);
}

}  // namespace
}  // namespace corvane::sim::testing
