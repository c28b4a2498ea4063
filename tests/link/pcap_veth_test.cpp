// SPDX-License-Identifier: GPL-3.0-or-later
// The card table over real libpcap handles, on a veth pair whose peer end
// sits in a namespace of its own (the "device" side of the cable).
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/capture_filter.h"
#include "link/pcap_backend.h"
#include "platform/scripted_user_interface.h"
#include "support/counting_backend.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs Link on libpcap handles over a veth pair and checks what passes between its two ends. The
// fixture opens the card in the test's own namespace and a raw handle on the far end in the peer
// namespace, so what one side sends is read on the other. Reads at both ends return at once, so
// nextAtPeer and nextOnCard poll them up to a pass limit. The last test builds its own pair,
// because it replaces that pair halfway through.
constexpr std::uint16_t kEtherTypeExperimental = 0x88B5;
constexpr int kPollPasses = 2000;  // a bound on polling, not a time to assert

// Bytes 0 to 5 are the destination, 6 to 11 the source, and 12 and 13 the EtherType, high byte
// first. The length must be at least 14, or these writes run past the end.
Bytes frameOf(const Mac& source, std::uint16_t etherType, std::size_t length, std::uint8_t fill) {
  Bytes frame(length, fill);
  std::copy(kBroadcastMac.begin(), kBroadcastMac.end(), frame.begin());
  std::copy(source.begin(), source.end(), frame.begin() + 6);
  frame[12] = static_cast<std::uint8_t>(etherType >> 8);
  frame[13] = static_cast<std::uint8_t>(etherType);
  return frame;
}

// A frame too short for an EtherType gives 0, which matches no type the tests look for.
std::uint16_t etherTypeOf(const Bytes& frame) {
  return frame.size() < 14 ? 0 : static_cast<std::uint16_t>(frame[12] << 8 | frame[13]);
}

// Takes at most one frame, so those behind it stay for the next call. The bytes are copied inside
// the callback because libpcap's buffer need not outlive it.
std::optional<Bytes> takeOne(RawHandle& handle) {
  std::optional<Bytes> frame;
  handle.dispatch(1, [&](const std::uint8_t* bytes, std::size_t length) { frame.emplace(bytes, bytes + length); });
  return frame;
}

class PcapVeth : public testing::Test {
 protected:
  // The cards are opened before the thread enters the peer namespace, as the listing shows the
  // interfaces of the current one. The peer handle keeps working after SetUp returns, since a
  // Linux socket stays in the namespace it was created in.
  void SetUp() override {
    CORVANE_REQUIRE_VETH(ns);
    ASSERT_TRUE(link.openAllCards());
    ASSERT_EQ(link.adapterCount(), 1);
    ASSERT_TRUE(link.isOpen(0)) << link.openErrorText(0);
    test::EnterNamespace inPeer(ns.peerNamespace());
    ASSERT_TRUE(inPeer.ok());
    OpenError error;
    peer = backend.open(ns.peerEnd(), OpenParams{}, error);
    ASSERT_TRUE(peer) << error.text;
  }

  // The pause sits in the loop's step, so a frame that is found returns without a sleep. An empty
  // result means the pass limit ran out.
  std::optional<Bytes> nextAtPeer() {
    for (int pass = 0; pass < kPollPasses; ++pass, clock.sleepMs(1))
      if (auto frame = takeOne(*peer)) return frame;
    return std::nullopt;
  }
  std::optional<Bytes> nextOnCard() {
    for (int pass = 0; pass < kPollPasses; ++pass, clock.sleepMs(1))
      if (const LastFrame* frame = link.receiveFrame(0)) return frame->bytes;
    return std::nullopt;
  }

  test::VethNamespace ns{"lk", test::VethLayout::SeparatePeer};  // first: the thread enters it
  SystemClock& clock = SystemClock::instance();
  // Members are destroyed in reverse order: the peer handle and the link go before the backend
  // that opened their handles, and the namespace goes last.
  PcapBackend backend;
  Link link{backend, clock};
  std::unique_ptr<RawHandle> peer;
};

TEST_F(PcapVeth, TheOnlyCardIsTheVethEndWithItsMac) {
  EXPECT_EQ(link.deviceName(0), ns.cardEnd());
  EXPECT_EQ(link.cardMac(0), test::VethNamespace::kCardMac);
  EXPECT_STRNE(link.adapter(0).description, "");
}

TEST_F(PcapVeth, ShortFrameArrivesPaddedAndEchoesToTheCardsCapture) {
  // 14 header bytes and 3 of payload, well below the minimum frame length.
  const Bytes request = frameOf(link.cardMac(0), kEtherTypeHomePlugAv, 17, 0x42);
  ASSERT_TRUE(link.sendFrame(0, request.data(), 17));

  const auto atPeer = nextAtPeer();
  ASSERT_TRUE(atPeer);
  ASSERT_EQ(atPeer->size(), kMinFrameLength);
  EXPECT_TRUE(std::equal(request.begin(), request.end(), atPeer->begin()));
  // The padding must be zeros, not leftovers from memory.
  for (std::size_t i = request.size(); i < atPeer->size(); ++i) EXPECT_EQ((*atPeer)[i], 0) << "byte " << i;

  // The card's capture also sees what the card sends, in its padded form, hence the comparison
  // with the peer's copy and not with the request.
  const auto echo = nextOnCard();
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo, *atPeer);
}

TEST_F(PcapVeth, ReceiveReturnsAtOnceWhenNothingWaits) {
  // A blocking handle would hang here: Linux never ends an idle read.
  EXPECT_EQ(link.receiveFrame(0), nullptr);
  // The second call shows that an empty read leaves the handle usable.
  EXPECT_EQ(link.receiveFrame(0), nullptr);
}

TEST_F(PcapVeth, OnlyManagementFramesPassTheCardsFilter) {
  const Bytes other = frameOf(test::VethNamespace::kPeerMac, kEtherTypeExperimental, 60, 0x01);
  const Bytes management = frameOf(test::VethNamespace::kPeerMac, kEtherTypeHomePlugAv, 60, 0x02);
  // The unwanted frame goes first. Once the management frame behind it has come out, the other was
  // filtered and is not merely late.
  ASSERT_TRUE(peer->send(other.data(), other.size()));
  ASSERT_TRUE(peer->send(management.data(), management.size()));
  const auto first = nextOnCard();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, management);
  EXPECT_EQ(link.receiveFrame(0), nullptr);
}

TEST_F(PcapVeth, WaitForFrameWakesOnArrivalAndEndsAtItsDeadline) {
  const std::uint64_t idleDeadline = clock.nowMs() + 30;
  EXPECT_FALSE(link.waitForFrame(0, idleDeadline));
  EXPECT_GE(clock.nowMs(), idleDeadline);

  const Bytes management = frameOf(test::VethNamespace::kPeerMac, kEtherTypeHomePlugAv, 60, 0x03);
  const std::uint64_t deadline = clock.nowMs() + 60'000;  // a bound far beyond the sender's pause
  std::thread sender([&] {
    clock.sleepMs(10);
    peer->send(management.data(), management.size());
  });
  const bool woke = link.waitForFrame(0, deadline);
  // Joined before any assertion on the result: a failed ASSERT returns at once, and destroying a
  // thread still joinable ends the program.
  sender.join();
  ASSERT_TRUE(woke);
  EXPECT_LT(clock.nowMs(), deadline);
  const LastFrame* frame = link.receiveFrame(0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->bytes, management);
}

TEST_F(PcapVeth, ExchangeOnceTakesTheAnswerBehindTheEcho) {
  // This EtherType does not pass the card's own filter, so getting the answer shows that
  // exchangeOnce captures without that filter.
  const Bytes request = frameOf(link.cardMac(0), kEtherTypeExperimental, 42, 0x10);
  const Bytes answer = frameOf(test::VethNamespace::kPeerMac, kEtherTypeExperimental, 60, 0x20);
  std::atomic<bool> answered{false};
  // Runs beside the exchange, which blocks its caller. Other traffic on the pair is skipped, and
  // the loop stops after one answer has been sent.
  std::thread responder([&] {
    for (int pass = 0; pass < kPollPasses && !answered; ++pass, clock.sleepMs(1))
      if (auto frame = takeOne(*peer); frame && etherTypeOf(*frame) == kEtherTypeExperimental)
        answered = peer->send(answer.data(), answer.size());
  });
  Bytes reply(kReceiveBufferSize, 0xEE);
  const bool sent = link.exchangeOnce(0, request.data(), request.size(), reply);
  responder.join();
  ASSERT_TRUE(sent);
  ASSERT_TRUE(answered);
  // The 60-byte answer is cut to the request's 42 bytes, so the byte at index 42 keeps its 0xEE.
  // Had the echo been kept instead, the fill would be 0x10.
  EXPECT_TRUE(std::equal(answer.begin(), answer.begin() + 42, reply.begin()));
  EXPECT_EQ(reply[42], 0xEE);
}

// Full steps keep the card's libpcap handles; a cable pulled and plugged in
// again (the veth pair made anew) gets new ones and works again.
TEST(PcapCardHandles, FullStepsOpenNothingUntilTheCardComesBack) {
  test::VethNamespace ns{"kh", test::VethLayout::SeparatePeer};
  CORVANE_REQUIRE_VETH(ns);
  PcapBackend pcap;
  test::CountingBackend counting(pcap);
  SystemClock& clock = SystemClock::instance();
  ScriptedUserInterface ui;
  test::TempFolder folder;
  store::DeviceDatabase database{folder.file("Corvane.data"), ui};
  Link link{counting, clock};
  mme::MessageLayer layer{link};
  DeviceLock lock;
  discovery::Discovery discovery{link, layer, database, lock};

  discovery.runFullScanStep();
  ASSERT_TRUE(link.isOpen(0)) << link.openErrorText(0);
  const int opened = counting.opens();
  EXPECT_EQ(opened, 2);
  discovery.runFullScanStep();
  EXPECT_EQ(counting.opens(), opened) << "a full step opens no handle";

  // The old handles belong to an interface that is gone, so the next full step has to open a fresh
  // pair of handles.
  ASSERT_TRUE(ns.remakePair());
  discovery.runFullScanStep();
  EXPECT_EQ(counting.opens(), opened + 2);
  ASSERT_EQ(link.adapterCount(), 1);
  ASSERT_TRUE(link.isOpen(0)) << link.openErrorText(0);
  std::unique_ptr<RawHandle> peer;
  {
    // The inner scope takes the thread back out of the peer namespace before the card is read.
    test::EnterNamespace inPeer(ns.peerNamespace());
    ASSERT_TRUE(inPeer.ok());
    OpenError error;
    peer = pcap.open(ns.peerEnd(), OpenParams{}, error);
    ASSERT_TRUE(peer) << error.text;
  }
  const Bytes frame = frameOf(test::VethNamespace::kPeerMac, kEtherTypeHomePlugAv, 60, 0x33);
  ASSERT_TRUE(peer->send(frame.data(), frame.size()));
  std::optional<Bytes> taken;
  for (int pass = 0; pass < kPollPasses && !taken; ++pass, clock.sleepMs(1))
    if (const LastFrame* last = link.receiveFrame(0)) taken = last->bytes;
  ASSERT_TRUE(taken) << "the card captures again";
  EXPECT_EQ(*taken, frame);
}

}  // namespace
}  // namespace corvane::link
