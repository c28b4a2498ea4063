// SPDX-License-Identifier: GPL-3.0-or-later
// Which device is a card's local device: the one that answers this step's
// own requests, whatever else claims the card, and never a zero address.
#include <algorithm>

#include "discovery_bench.h"
#include "mme/frame_layout.h"
#include "mme/mme_fixture.h"
#include "security/key_setting.h"

namespace corvane::discovery::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Mac kHomeLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kRogue{0x00, 0xB0, 0x52, 0x66, 0x66, 0x66};
const Mac kFakeLocal{0x00, 0xB0, 0x52, 0x77, 0x00, 0x01};
constexpr std::size_t kVersionConfirmLength = 88;

// A get-version confirmation: status 0, chip id 3, a counted version text.
Bytes versionConfirmation(const Mac& source, const Mac& destination, const std::string& text) {
  Bytes body{0x00, 0x03, static_cast<std::uint8_t>(text.size())};
  body.insert(body.end(), text.begin(), text.end());
  return mme::testing::avFrame(mme::kMsgGetVersion | mme::kConfirmBit, body, kVersionConfirmLength + 8, source,
                               destination);
}

bool isAvType(const Bytes& frame, std::uint16_t type) {
  return frame.size() > 16 && frame[12] == 0x88 && frame[13] == 0xE1 && (frame[15] | frame[16] << 8) == type;
}

// A rogue host sends version confirmations to the card at 1,000 frames a
// second: the card has two claimants, so it has no local device, and the
// private network's key goes nowhere. Without the rogue the same key reaches
// the adapter.
TEST(LocalClaims, ARogueAnsweringAsTheLocalAdapterGetsNoKey) {
  const security::KeyBlock secret = security::deriveNetworkMembershipKey("Secret Net 3");
  for (const bool rogue : {false, true}) {
    SCOPED_TRACE(rogue ? "with the rogue" : "quiet");
    ScenarioBench bench("home-av");
    bench.link.openAllCards();  // the rogue's frames reach open captures only
    if (rogue)
      for (unsigned ms = 0; ms < 2000; ++ms)
        bench.network->wire().inject("sim0", versionConfirmation(kRogue, cardMac(0), "INT6400-MAC-ROGUE"), ms);
    EXPECT_EQ(bench.discovery.runFullScanStep(), !rogue);
    const LocalDevice& local = bench.discovery.localDevice(0);
    EXPECT_EQ(local.present, rogue ? 0 : 1);
    const auto& [first, rival] = bench.discovery.contestedLocal(0);
    if (rogue) {
      EXPECT_TRUE((first == kHomeLocal && rival == kRogue) || (first == kRogue && rival == kHomeLocal))
          << formatMac(first) << " " << formatMac(rival);
    } else {
      EXPECT_EQ(first, kZeroMac);
      EXPECT_EQ(local.deviceMac, kHomeLocal);
    }

    security::KeySetting keys(bench.link, bench.lock, bench.layer, bench.discovery, {});
    bench.network->wire().clearSentFrames("sim0");
    const int code = keys.setLocalNetworkKey(secret);
    std::vector<Mac> setKeyTo;
    for (const Bytes& frame : bench.network->wire().sentFrames("sim0"))
      if (isAvType(frame, mme::kMsgSetKey)) setKeyTo.push_back(macFromBytes(frame.data()));
    auto device = std::dynamic_pointer_cast<sim::AvDevice>(bench.scenario().device(kHomeLocal));
    ASSERT_TRUE(device);
    if (rogue) {
      EXPECT_EQ(code, security::kKeyNotConfirmed);
      EXPECT_TRUE(setKeyTo.empty()) << "a set-key left the program";
      EXPECT_EQ(device->nmk(), kPublicAvNetworkKey);
      EXPECT_EQ(bench.database.findRecordByMac(kRogue), 0);
    } else {
      EXPECT_EQ(code, security::kAvKeySetConfirmed);
      EXPECT_EQ(setKeyTo, std::vector<Mac>{kHomeLocal});
      EXPECT_EQ(device->nmk(), secret);
    }
  }
}

// Answers the first version request to the local-device alias, then nothing.
class AnswersOnce final : public link::WireStation {
 public:
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    const Bytes request(frame, frame + length);
    if (answered_ || !isAvType(request, mme::kMsgGetVersion) || macFromBytes(frame) != mme::kAvLocalAddress) return;
    answered_ = true;
    reply(versionConfirmation(kFakeLocal, macFromBytes(frame + 6), "INT6400-MAC-ONCE"), 1);
  }

 private:
  bool answered_ = false;
};

// The second version answer lost: the address is the one that answered the
// first, never zeros, and zeros get no record.
TEST(LocalClaims, ALostSecondVersionAnswerKeepsTheAddressThatAnswered) {
  DiscoveryBench bench;
  bench.addCard(nullptr);
  bench.wire.attach(cardName(0), std::make_shared<AnswersOnce>());
  bench.discovery.runFullScanStep();
  const LocalDevice& local = bench.discovery.localDevice(0);
  EXPECT_EQ(local.present, 1);
  EXPECT_EQ(local.deviceType, kTypeAv);
  EXPECT_EQ(local.deviceMac, kFakeLocal);
  EXPECT_EQ(bench.database.findRecordByMac(kZeroMac), 0);
  EXPECT_NE(bench.database.findRecordByMac(kFakeLocal), 0);
}

// A HomePlug 1.0 adapter that answers in the local form: destination and
// source both the card's own address. Only the frames the card sent are its
// echo; this one is the device's.
class LocalFormStatistics final : public link::WireStation {
 public:
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    if (length < 18 || frame[12] != 0x88 || frame[13] != 0x7B || frame[15] != mme::kEntryNetworkStats ||
        frame[17] != mme::kNetworkStatsFromHost)
      return;
    const Mac card = macFromBytes(frame + 6);
    reply(mme::testing::hp1Frame(mme::kEntryNetworkStats, {0x03, 0, 0, 0, 0, 0, 0}, 60, 0xBB, card, card), 1);
  }
};

TEST(LocalClaims, AHomePlug1AdapterAnsweringInTheLocalFormIsFound) {
  DiscoveryBench bench;
  bench.addCard(nullptr);
  bench.wire.attach(cardName(0), std::make_shared<LocalFormStatistics>());
  EXPECT_TRUE(bench.discovery.runFullScanStep());
  const LocalDevice& local = bench.discovery.localDevice(0);
  EXPECT_EQ(local.present, 1);
  EXPECT_EQ(local.deviceType, kTypeHomePlug1);
}

}  // namespace
}  // namespace corvane::discovery::testing
