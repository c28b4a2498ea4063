// SPDX-License-Identifier: GPL-3.0-or-later
// Local detection of HomePlug 1.0 and Turbo devices, the parameter image and
// the bound on nested confirmations.
#include <algorithm>
#include <atomic>

#include "discovery_bench.h"
#include "mme/frame_layout.h"

namespace corvane::discovery::testing {
namespace {

// Address of the simulated adapter, not of the network card it sits behind; the hand-built replies
// further down also put it in their source field.
constexpr Mac kLocalMac{0x00, 0x50, 0xC2, 0x00, 0x00, 0x01};
constexpr Mac kRemoteMac{0x00, 0x50, 0xC2, 0x00, 0x00, 0x0A};

// The family flag handed to the simulated device stays false in every row while the reported kind
// varies, so the checks separate what the kind decides (name and presence) from what it does not
// (the Turbo and AV flags).
TEST(Hp1Detection, StatisticsKindNamesTheDeviceAndConfirmationFindsItReadable) {
  struct Case {
    int kind;
    bool present;
    const char* name;
  };
  const Case cases[] = {
      {3, true, "HomePlug 1.0 Device"},
      // A plain device reporting kind 2: the name says Turbo, the family flag does not.
      {2, true, "HomePlug Turbo Device"},
      {5, false, ""},
  };
  for (const Case& c : cases) {
    // A new bench for each row keeps one row's device and sent frames from satisfying the next
    // row's checks.
    DiscoveryBench bench;
    bench.addCard(hp1Device(kLocalMac, false, c.kind, "HomePlug"));
    EXPECT_EQ(bench.discovery.runFullScanStep(), c.present) << c.kind;
    const LocalDevice& local = bench.discovery.localDevice(0);
    EXPECT_EQ(local.present, c.present ? 1 : 0) << c.kind;
    // Checked for the absent device too: kind 5 makes the scan step return false and leaves
    // present at 0, yet the reported kind is still stored.
    EXPECT_EQ(local.deviceType, c.kind);
    EXPECT_EQ(bench.discovery.deviceTypeName(0), c.name);
    EXPECT_FALSE(bench.discovery.currentIsTurbo()) << c.kind;
    EXPECT_FALSE(bench.discovery.currentIsAv()) << c.kind;
    if (!c.present) continue;
    EXPECT_EQ(local.deviceMac, kLocalMac);
    EXPECT_EQ(local.parametersReadable, 1) << "the first copy answered the confirmation's read";
    EXPECT_FALSE(bench.sentOfType(0, mme::kEntryParameterRead).empty());
  }
}

// Kind 2 again, as in the second row of the test before, but with the family flag set. Only that
// flag differs, so it must be what turns currentIsTurbo() true.
TEST(Hp1Detection, TurboDeviceGivesItsTextsAndTheFamilyFlag) {
  DiscoveryBench bench;
  bench.addCard(hp1Device(kLocalMac, true, 2, "HomePlug"));
  ASSERT_TRUE(bench.discovery.runFullScanStep());
  const Discovery& d = bench.discovery;
  EXPECT_TRUE(d.currentIsTurbo());
  EXPECT_EQ(d.localDevice(0).deviceType, kTypeTurbo);
  EXPECT_EQ(d.localDevice(0).deviceMac, kLocalMac);
  EXPECT_EQ(d.turboVendorText(), "Corvane Labs");
  EXPECT_EQ(d.turboProductText(), "PowerLink 85");
  EXPECT_EQ(d.turboVersionText(), "Version 1.4");
  EXPECT_EQ(d.turboFirmwareText(), "Turbo firmware 2.1");
  // The firmware text is reachable by card as well as through the Turbo accessor, and both have to
  // agree.
  EXPECT_EQ(d.localTexts(0).firmware, "Turbo firmware 2.1");
}

TEST(Hp1Detection, NoAdapterLeavesTheCardWithoutLocalDevice) {
  DiscoveryBench bench;
  bench.addCard(nullptr);
  bool networkChanged = false;
  // Installed before the scan step, because the step itself makes the call that the last check
  // looks for.
  bench.discovery.services.networkChangeRefresh = [&] { networkChanged = true; };
  EXPECT_FALSE(bench.discovery.runFullScanStep());
  EXPECT_EQ(bench.discovery.localDevice(0).present, 0);
  EXPECT_TRUE(networkChanged);
}

// Frames as a HomePlug 1.0 parameter reply: copy at byte 17, image in 18 to 67.
std::vector<std::uint8_t> parameterReply(std::uint8_t copy, std::uint8_t fill) {
  // 68 bytes are an 18-byte head and the 50-byte image. Both address fields stay zero, since the
  // frame is handed straight to captureParameterImage and never crosses the wire.
  std::vector<std::uint8_t> frame(68, 0);
  frame[12] = 0x88;
  frame[13] = 0x7B;
  frame[15] = 0x19;
  frame[16] = 0x33;
  frame[17] = copy;
  // Each byte depends on its position, so the image is not uniform and a copy taken from the wrong
  // offset would show. With fill 0x40 it runs from 0x52 at byte 18 to 0x83 at byte 67.
  for (std::size_t i = 18; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(fill + i);
  return frame;
}

TEST(ParameterImage, CopyTakenDependsOnWhetherTheDeviceIsReadable) {
  struct Case {
    bool readable;
    std::uint8_t copy;
    bool taken;
  };
  // A readable device gives its image in copy 1 and an unreadable one in copy 2; the other copy is
  // ignored in both cases.
  const Case cases[] = {{true, 1, true}, {true, 2, false}, {false, 2, true}, {false, 1, false}};
  for (const Case& c : cases) {
    DiscoveryBench bench;
    // Set by hand, as no scan runs here to find out whether the device is readable.
    bench.discovery.localDevice(0).parametersReadable = c.readable;
    const auto frame = parameterReply(c.copy, 0x40);
    bench.discovery.captureParameterImage(0, frame);
    EXPECT_EQ(bench.discovery.parameterImageCaptured(), c.taken) << c.readable << " " << int(c.copy);
    if (c.taken) {
      EXPECT_TRUE(std::equal(frame.begin() + 18, frame.end(), bench.discovery.parameterImage().begin()));
    }
  }
}

TEST(ParameterImage, UniformReplyGoesToTheParameterLogInstead) {
  DiscoveryBench bench;
  std::vector<std::pair<int, std::vector<std::uint8_t>>> logged;
  bench.discovery.services.appendParameterLog = [&](int kind, std::span<const std::uint8_t> image) {
    // The span is only a view, so the bytes are copied to be compared after the call has returned.
    logged.emplace_back(kind, std::vector<std::uint8_t>(image.begin(), image.end()));
  };
  bench.discovery.localDevice(0).parametersReadable = 1;
  // The device is readable, so copy 2 would not be taken as its image, but a uniform copy 2 is
  // still logged. The logged kind is the copy number less one.
  for (const std::uint8_t copy : {1, 2}) {
    auto frame = parameterReply(copy, 0);
    std::fill(frame.begin() + 18, frame.end(), 0xFF);
    bench.discovery.captureParameterImage(0, frame);
  }
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].first, 0);
  EXPECT_EQ(logged[1].first, 1) << "the second copy is logged as kind 1";
  EXPECT_EQ(logged[0].second, std::vector<std::uint8_t>(50, 0xFF));
  EXPECT_FALSE(bench.discovery.parameterImageCaptured());

  // Copy 1 with a varied image on a readable device would be taken at full length. At 67 bytes the
  // image lacks its last byte, so the length alone decides.
  auto shortFrame = parameterReply(1, 0x40);
  shortFrame.pop_back();
  bench.discovery.captureParameterImage(0, shortFrame);
  EXPECT_FALSE(bench.discovery.parameterImageCaptured()) << "an image that does not fit the frame";
}

// An adapter gone wrong: it answers every statistics request and every
// parameter read with a local statistics reply, so every confirmation's read
// brings the reply that starts a further confirmation.
class StatisticsFlood final : public link::WireStation {
 public:
  explicit StatisticsFlood(const Discovery& discovery) : discovery_(discovery) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    // The length is tested first because the type bytes, and later the sender's address at 6 to
    // 11, are read straight from the frame.
    if (length < 16 || frame[12] != 0x88 || frame[13] != 0x7B) return;
    if (frame[15] != mme::kEntryNetworkStats && frame[15] != mme::kEntryParameterRead) return;
    // Sampled as each request arrives, while the confirmation that sent it is still under way;
    // afterwards the depth is back at 0 and would tell nothing.
    deepest = std::max(deepest.load(), discovery_.confirmDepth());
    std::vector<std::uint8_t> answer(60, 0);
    std::copy_n(frame + 6, 6, answer.begin());  // back to the sender
    std::copy(kLocalMac.begin(), kLocalMac.end(), answer.begin() + 6);
    answer[12] = 0x88;
    answer[13] = 0x7B;
    answer[14] = 1;
    answer[15] = 0x1A;
    answer[16] = 0xBB;
    answer[17] = 0x03;  // kind 3, local
    reply(answer, 1);
  }
  std::atomic<int> deepest{0};

 private:
  const Discovery& discovery_;
};

TEST(Hp1Detection, ConfirmationsStartedByConfirmationsStopAtTheBound) {
  DiscoveryBench bench;
  bench.wire.addInterface(cardName(0), cardMac(0));
  auto flood = std::make_shared<StatisticsFlood>(bench.discovery);
  bench.wire.attach(cardName(0), flood);
  EXPECT_TRUE(bench.discovery.runFullScanStep());
  // Equality checks both sides: the flood does drive the nesting up to the bound, and never past
  // it.
  EXPECT_EQ(flood->deepest, kMaxConfirmNesting);
  // Each nested confirmation must give its level back, or later ones would start closer to the
  // bound.
  EXPECT_EQ(bench.discovery.confirmDepth(), 0);
  EXPECT_EQ(bench.discovery.localDevice(0).present, 1);
}

// Answers every parameter read with a frame after a delay: in the local
// form (destination and source both the sender's address) or not.
class DelayedParameterAnswer final : public link::WireStation {
 public:
  DelayedParameterAnswer(unsigned delayMs, bool localForm) : delayMs_(delayMs), localForm_(localForm) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    if (length < 16 || frame[12] != 0x88 || frame[13] != 0x7B || frame[15] != mme::kEntryParameterRead) return;
    ++reads;
    std::vector<std::uint8_t> answer(60, 0);
    std::copy_n(frame + 6, 6, answer.begin());
    // The two forms differ only in the source field: the sender's own address again, or the
    // simulated adapter's.
    std::copy_n(localForm_ ? frame + 6 : kLocalMac.data(), 6, answer.begin() + 6);
    answer[12] = 0x88;
    answer[13] = 0x7B;
    answer[14] = 1;
    answer[15] = mme::kEntryParametersReply;
    reply(answer, delayMs_);
  }
  std::atomic<int> reads{0};

 private:
  unsigned delayMs_;
  bool localForm_;
};

// The confirmation asks up to three times, waiting 50, 54 and 58 ms on its
// own card, and stops at the first answer in the local form.
TEST(Hp1Detection, ConfirmationWaitsOnItsCardForAnAnswerInTheLocalForm) {
  struct Case {
    const char* what;
    int answeringCard;
    unsigned delayMs;
    bool localForm;
    int reads;
  };
  // An answer after 30 ms falls in the first wait, so one read is enough. One after 80 ms misses
  // the first 50 ms but lands in the second wait, which runs to about 104 ms, so two reads go out.
  // In the last two rows nothing acceptable reaches card 0, and all three are used.
  const Case cases[] = {
      {"answer in time", 0, 30, true, 1},
      {"answer after the first wait", 0, 80, true, 2},
      {"an answer not in the local form", 0, 10, false, 3},
      {"the answer on the other card", 1, 10, true, 3},
  };
  for (const Case& c : cases) {
    DiscoveryBench bench;
    bench.addCard(nullptr);
    bench.addCard(nullptr);
    auto answering = std::make_shared<DelayedParameterAnswer>(c.delayMs, c.localForm);
    bench.wire.attach(cardName(c.answeringCard), answering);
    // The other card's reads are answered by the same station, so that both cards see the frames.
    if (c.answeringCard != 0) bench.wire.attach(cardName(0), std::make_shared<DelayedParameterAnswer>(c.delayMs, false));
    // The confirmation is called directly instead of through a scan step, so the cards have to be
    // listed and opened here first.
    bench.link.enumerateCards();
    bench.link.openAllCards();
    bench.discovery.confirmLocalDevice(0);
    // Counted from what card 0 sent, so the figure does not depend on which station answers.
    const int reads = static_cast<int>(bench.sentOfType(0, mme::kEntryParameterRead).size());
    EXPECT_EQ(reads, c.reads) << c.what;
    EXPECT_EQ(bench.discovery.confirmDepth(), 0) << c.what;
  }
}

}  // namespace
}  // namespace corvane::discovery::testing

namespace corvane::discovery::testing {
namespace {

// Rates come from the local device's statistics reply (HomePlug 1.0) or its
// station rate reply (Turbo), through the reply pump of the ticks.
TEST(Hp1Network, OneCycleGivesEveryStationItsRate) {
  struct Case {
    const char* scenario;
    std::int32_t type;
    std::vector<std::pair<Mac, double>> rates;
  };
  const Case cases[] = {
      {"hp1", kRemoteHomePlug1, {{{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x02}, 14}, {{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x03}, 11}}},
      {"turbo", kRemoteTurbo, {{{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x02}, 85}, {{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x03}, 60}}},
  };
  for (const Case& c : cases) {
    ScenarioBench bench(c.scenario);
    ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true)) << c.scenario;
    bench.runCycles(1);
    const CardNetwork& card = bench.discovery.cards()[0];
    EXPECT_EQ(fixedText(card.networkName), "HomePlug") << c.scenario;
    for (const auto& [mac, mbps] : c.rates) {
      const RemoteDevice* slot = discovery::findRemote(card, mac);
      // Fatal, unlike the checks after it, because they dereference the slot.
      ASSERT_NE(slot, nullptr) << c.scenario << " " << formatMac(mac);
      EXPECT_EQ(slot->present, 1);
      EXPECT_EQ(slot->remoteType, c.type) << c.scenario;
      // Exact comparison of doubles works here because the expected rates are whole numbers.
      EXPECT_EQ(slot->rates.currentMbps, mbps) << c.scenario << " " << formatMac(mac);
    }
  }
}

}  // namespace
}  // namespace corvane::discovery::testing
