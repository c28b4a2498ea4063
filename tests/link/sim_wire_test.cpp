// SPDX-License-Identifier: GPL-3.0-or-later
// The card table and raw frame I/O over the in-process wire.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/adapter_table.h"
#include "link/capture_filter.h"
#include "link/sim_wire.h"
#include "support/counting_backend.h"

namespace corvane::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks Link over SimWire, which carries frames in memory, so a test decides what arrives, when,
// and which calls fail. Tests add interfaces first and then list or open the cards, because Link
// knows an interface from its last listing. Frames come from inject or from an attached Replier
// and are read back through Link, while frames sent by Link are read from the wire's own record.
// Nearly all of it runs on a ManualClock, which lets waits be checked to the millisecond; one test
// uses real time and a second thread.
constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;

// The first byte 0x02 marks a locally administered address. The last is card + 1, so card 0 ends
// in 01 and each card of a test has its own.
Mac cardMacOf(int card) { return Mac{0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(card + 1)}; }
std::string cardName(int card) { return "sim" + std::to_string(card); }

// A frame of the given EtherType and length, its payload bytes all `fill`.
Bytes frameOf(std::uint16_t etherType, std::size_t length, std::uint8_t fill = 0x5A) {
  Bytes frame(length, fill);
  // The twelve address bytes are F0 to FB, unlike any card's address. Both length checks keep a
  // very short frame from being written past its end.
  for (std::size_t i = 0; i < 12 && i < length; ++i) frame[i] = static_cast<std::uint8_t>(0xF0 + i);
  if (length >= 14) {
    frame[12] = static_cast<std::uint8_t>(etherType >> 8);
    frame[13] = static_cast<std::uint8_t>(etherType);
  }
  return frame;
}

// Answers every frame it sees with one fixed frame after a delay.
class Replier final : public WireStation {
 public:
  Replier(Bytes answer, unsigned delayMs) : answer_(std::move(answer)), delayMs_(delayMs) {}
  // The incoming frame is not looked at, so whatever the card sends gets the answer. The delay
  // counts from the send: with 3 ms, a frame sent at time t is answered at t + 3.
  void onFrame(const std::uint8_t*, std::size_t, const ReplyFn& reply) override { reply(answer_, delayMs_); }

 private:
  Bytes answer_;
  unsigned delayMs_;
};

class SimLink : public testing::Test {
 protected:
  void addCards(int count, const std::string& description = {}) {
    for (int card = 0; card < count; ++card) wire.addInterface(cardName(card), cardMacOf(card), description);
  }
  // A failed ASSERT here leaves just this helper; the calling test goes on.
  void openAll() { ASSERT_TRUE(link.openAllCards()); }
  // The newest frame the card sent, or an empty one if there is none, which lets a refused send be
  // checked as length 0.
  Bytes sent(int card) {
    auto frames = wire.sentFrames(cardName(card));
    return frames.empty() ? Bytes{} : frames.back();
  }

  ManualClock clock;
  SimWire wire{clock};
  Link link{wire, clock};  // declared last: closes its handles before the wire goes
};

TEST_F(SimLink, SendPadsShortFramesAndRefusesOversizedOnes) {
  struct Case {
    std::size_t length;
    bool accepted;
    std::size_t onWire;
  };
  // The edges on both sides: 59 is padded and 60 is not; 1514, a 14-byte header with 1500 bytes of
  // payload, still goes out and 1515 does not.
  const Case cases[] = {{17, true, 60}, {59, true, 60}, {60, true, 60}, {1514, true, 1514}, {1515, false, 0}};
  addCards(1);
  openAll();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Without this the refused case would find the 1514-byte frame of the case before it.
    wire.clearSentFrames("sim0");
    const Bytes frame = frameOf(kEtherTypeHomePlugAv, c.length);
    EXPECT_EQ(link.sendFrame(0, frame.data(), static_cast<std::uint16_t>(c.length)), c.accepted);
    const Bytes out = sent(0);
    ASSERT_EQ(out.size(), c.onWire);
    if (!c.accepted) continue;
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), out.begin()));
    for (std::size_t i = c.length; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << "byte " << i;
  }
}

TEST_F(SimLink, SendIsRefusedWithoutAHandle) {
  addCards(2);
  wire.setOpenFailure("sim1", /*permissionDenied=*/false);
  openAll();
  const Bytes frame = frameOf(kEtherTypeHomePlug, 60);
  // Card 1 is listed but could not be opened, 2 lies past the two cards present, and -1 and
  // kMaxCards fall outside the table, so the index has to be checked before it is used.
  for (int card : {1, 2, -1, kMaxCards}) {
    SCOPED_TRACE(card);
    EXPECT_FALSE(link.sendFrame(card, frame.data(), 60));
    EXPECT_EQ(link.receiveFrame(card), nullptr);
  }
  EXPECT_TRUE(wire.sentFrames("sim1").empty());
  EXPECT_TRUE(link.sendFrame(0, frame.data(), 60));
}

TEST_F(SimLink, NoCardsAtAll) {
  openAll();
  EXPECT_EQ(link.adapterCount(), 0);
  const Bytes frame = frameOf(kEtherTypeHomePlug, 60);
  EXPECT_FALSE(link.sendFrame(0, frame.data(), 60));
  // An empty table must not count as "every card lacks permission", though that is true of no
  // cards at all.
  EXPECT_FALSE(link.captureNotPermitted());
}

TEST_F(SimLink, FailedListingLeavesTheTableEmpty) {
  addCards(2);
  openAll();
  // The table is full and its handles are open at this point, so the checks below show that a
  // failed listing clears old entries and does not leave them standing.
  wire.setListingFails(true);
  EXPECT_FALSE(link.enumerateCards());
  EXPECT_EQ(link.adapterCount(), 0);
  EXPECT_FALSE(link.isOpen(0));
  EXPECT_TRUE(link.listingFailed());
  EXPECT_FALSE(link.errorText().empty());
}

TEST_F(SimLink, OnlyTheFirstEightCardsAreEnteredInListingOrder) {
  addCards(kMaxCards + 1);
  openAll();
  ASSERT_EQ(link.adapterCount(), kMaxCards);
  for (int card = 0; card < kMaxCards; ++card) {
    EXPECT_EQ(link.deviceName(card), cardName(card));
    EXPECT_EQ(link.cardMac(card), cardMacOf(card));
    EXPECT_TRUE(link.isOpen(card));
  }
  // The ninth card, sim8, is not merely left out of the table: no handle is opened on it.
  EXPECT_EQ(wire.openHandleCount(cardName(kMaxCards)), 0);
}

TEST(CardDescription, IsCutFromTheLibraryText) {
  struct Case {
    std::string libraryText;
    std::string description;
  };
  const std::string longName(300, 'x');
  // Text between apostrophes is taken up to an opening parenthesis, and the space before that
  // parenthesis stays. The 300-character name is cut to kDescriptionSize - 1, which leaves room
  // for the terminating null.
  const Case cases[] = {
      {"Network adapter 'Fast Card (packet scheduler) ' on local host", "Fast Card "},
      {"Network adapter 'Fast Card' on local host", "Fast Card"},
      {"Realtek PCIe GbE Family Controller", "Realtek PCIe GbE Family Controller"},  // no apostrophe
      {"", "sim0"},                                                                  // nothing: the name
      {"'" + longName + "'", std::string(kDescriptionSize - 1, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.libraryText);
    ManualClock clock;
    SimWire wire(clock);
    wire.addInterface("sim0", cardMacOf(0), c.libraryText);
    Link link(wire, clock);
    ASSERT_TRUE(link.enumerateCards());
    EXPECT_EQ(std::string(link.adapter(0).description), c.description);
  }
}

TEST_F(SimLink, ReceiveAnyCardTakesTheLowerCardFirst) {
  addCards(2);
  openAll();
  wire.inject("sim1", frameOf(kEtherTypeHomePlug, 60, 0x11));
  wire.inject("sim0", frameOf(kEtherTypeHomePlugAv, 70, 0x22));

  Bytes buffer(kReceiveBufferSize);
  std::size_t length = 0;
  ASSERT_TRUE(link.receiveAnyCard(buffer, length));
  EXPECT_EQ(length, 70u);
  EXPECT_EQ(buffer[20], 0x22);
  EXPECT_EQ(link.lastSourceCard(), 0);

  ASSERT_TRUE(link.receiveAnyCard(buffer, length));
  EXPECT_EQ(length, 60u);
  EXPECT_EQ(link.lastSourceCard(), 1);
  EXPECT_FALSE(link.receiveAnyCard(buffer, length));
}

TEST_F(SimLink, ReceiveAnyCardNeverCopiesPastTheCallersBuffer) {
  addCards(1);
  openAll();
  wire.inject("sim0", frameOf(kEtherTypeHomePlugAv, 100, 0x33));
  Bytes storage(64, 0xEE);
  std::size_t length = 0;
  // The span covers 20 of the 64 bytes. The length reports what was copied, not the frame's 100,
  // and byte 20 keeps its 0xEE.
  ASSERT_TRUE(link.receiveAnyCard(std::span(storage).first(20), length));
  EXPECT_EQ(length, 20u);
  EXPECT_EQ(storage[19], 0x33);
  EXPECT_EQ(storage[20], 0xEE);
}

TEST_F(SimLink, CaptureSeesTheCardsOwnFramesAndManagementFramesOnly) {
  addCards(1);
  openAll();
  const Bytes request = frameOf(kEtherTypeHomePlugAv, 17);
  ASSERT_TRUE(link.sendFrame(0, request.data(), 17));
  // Had this frame passed the filter, the read after the echo would give length 60 and not 61.
  wire.inject("sim0", frameOf(kEtherTypeIpv4, 60));
  wire.inject("sim0", frameOf(kEtherTypeHomePlug, 61));

  const LastFrame* echo = link.receiveFrame(0);
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->length, 60u);
  EXPECT_TRUE(std::equal(request.begin(), request.end(), echo->bytes.begin()));
  const LastFrame* next = link.receiveFrame(0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->length, 61u);
  EXPECT_EQ(link.receiveFrame(0), nullptr);
}

// On the test clock a wait ends exactly when its frame is delivered, or at
// its deadline; it takes no frame and sees frames already waiting at once.
TEST_F(SimLink, WaitForFrameEndsAtTheDeliveryTimeOrTheDeadline) {
  addCards(2);
  wire.attach("sim0", std::make_shared<Replier>(frameOf(kEtherTypeHomePlugAv, 60, 0x77), 3));
  openAll();
  const std::uint64_t start = clock.nowMs();
  EXPECT_FALSE(link.waitForFrame(0, start + 20));
  // With nothing due, the wait moves the clock exactly to its deadline and no further.
  EXPECT_EQ(clock.nowMs(), start + 20);

  const Bytes request = frameOf(kEtherTypeHomePlugAv, 60, 0x01);
  ASSERT_TRUE(link.sendFrame(0, request.data(), 60));
  const std::uint64_t sentAt = clock.nowMs();
  ASSERT_TRUE(link.waitForFrame(0, sentAt + 20));  // the echo, at once
  EXPECT_EQ(clock.nowMs(), sentAt);
  // The deadline is already reached, yet a waiting frame counts first, so the result is true.
  ASSERT_TRUE(link.waitForFrame(0, sentAt));  // still waiting: not taken by the wait
  ASSERT_NE(link.receiveFrame(0), nullptr);
  // The echo has been taken, so this wait runs on to the Replier's answer, due 3 ms after the
  // send.
  ASSERT_TRUE(link.waitForFrame(0, sentAt + 20));
  EXPECT_EQ(clock.nowMs(), sentAt + 3);
  const LastFrame* answer = link.receiveFrame(0);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->bytes[20], 0x77);

  wire.inject("sim1", frameOf(kEtherTypeHomePlug, 60), 5);
  const std::uint64_t injectedAt = clock.nowMs();
  EXPECT_FALSE(link.waitForFrame(0, injectedAt + 20)) << "the frame is on the other card";
  EXPECT_EQ(clock.nowMs(), injectedAt + 20);
  // The same delay as before, but now the wait covers both cards.
  wire.inject("sim1", frameOf(kEtherTypeHomePlug, 60), 5);
  EXPECT_TRUE(link.waitForAnyCard(clock.nowMs() + 20));

  link.closeCard(1);
  // A closed card has no handle to wait on, so the answer is false and not an error.
  EXPECT_FALSE(link.waitForFrame(1, clock.nowMs() + 20));
}

// On real time a frame that another thread sends wakes the wait.
TEST(SimWireWait, AFrameFromAnotherThreadWakesTheWait) {
  SystemClock& clock = SystemClock::instance();
  SimWire wire(clock);
  wire.addInterface("sim0", cardMacOf(0));
  Link link(wire, clock);
  ASSERT_TRUE(link.openAllCards());
  constexpr unsigned kDeadlineMs = 60'000;  // far beyond the sender's pause: a bound, not a timing
  const std::uint64_t deadline = clock.nowMs() + kDeadlineMs;
  std::thread sender([&] {
    clock.sleepMs(10);
    wire.inject("sim0", frameOf(kEtherTypeHomePlugAv, 60));
  });
  // An EXPECT, not an ASSERT, so that the join below is reached even when the wait fails.
  EXPECT_TRUE(link.waitForFrame(0, deadline));
  sender.join();
  EXPECT_LT(clock.nowMs(), deadline);
  EXPECT_NE(link.receiveFrame(0), nullptr);
}

TEST(ExchangeOnce, KeepsTheLastFrameOfTwoWithinItsTimeOut) {
  struct Case {
    const char* what;
    bool echo;
    int replyDelayMs;  // -1: nobody answers
    bool untouched;
    std::uint8_t expected;  // the fill of what lands in the reply buffer
  };
  constexpr std::uint8_t kRequestFill = 0x10, kAnswerFill = 0x20, kUntouched = 0xEE;
  // Each captured frame replaces the one before, so an answer after 5 ms overwrites the echo,
  // while one after 150 ms misses the time-out and leaves the echo in place.
  const Case cases[] = {
      {"echo, then the answer", true, 5, false, kAnswerFill},
      {"echo only", true, -1, false, kRequestFill},
      {"answer after the time-out", true, 150, false, kRequestFill},
      {"answer without echo", false, 5, false, kAnswerFill},
      {"nothing captured", false, -1, true, kUntouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ManualClock clock;
    SimWire wire(clock);
    wire.addInterface("sim0", cardMacOf(0));
    wire.setOwnFramesSeen("sim0", c.echo);
    if (c.replyDelayMs >= 0)
      wire.attach("sim0", std::make_shared<Replier>(frameOf(0x0806, 80, kAnswerFill), c.replyDelayMs));
    Link link(wire, clock);
    // The cards are listed but not opened: exchangeOnce opens a handle of its own, and the count
    // of 0 at the end shows that it closes it again.
    ASSERT_TRUE(link.enumerateCards());

    const Bytes request = frameOf(0x0806, 42, kRequestFill);
    Bytes reply(kReceiveBufferSize, kUntouched);
    // True even when nothing is captured, so the result tells that the request went out, not that
    // an answer came. A caller has to look at the buffer for that.
    ASSERT_TRUE(link.exchangeOnce(0, request.data(), request.size(), reply));
    EXPECT_EQ(reply[41], c.expected);
    EXPECT_EQ(reply[42], kUntouched);  // never more than the request's length
    EXPECT_EQ(wire.openHandleCount("sim0"), 0);
  }
}

TEST(ExchangeOnce, ReportsFailuresOnStandardError) {
  struct Case {
    bool openFails;
    std::size_t length;
    std::string message;
  };
  // The first case stops at the open; the second opens and then fails at the send, as 1600 is
  // above the largest frame length.
  const Case cases[] = {
      {true, 42, "\nUnable to open the adapter. sim0 is not supported by WinPcap\n"},
      {false, 1600, "\nError sending the packet: frame too long\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ManualClock clock;
    SimWire wire(clock);
    wire.addInterface("sim0", cardMacOf(0));
    if (c.openFails) wire.setOpenFailure("sim0", false);
    Link link(wire, clock);
    ASSERT_TRUE(link.enumerateCards());
    const Bytes request = frameOf(0x0806, c.length);
    Bytes reply(kReceiveBufferSize);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(link.exchangeOnce(0, request.data(), request.size(), reply));
    // Fetching the text also ends the capture, so this has to follow each CaptureStderr. The match
    // is exact, line breaks included.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    // The failed send must close the handle too.
    EXPECT_EQ(wire.openHandleCount("sim0"), 0);
  }
  ManualClock clock;
  SimWire wire(clock);
  Link link(wire, clock);
  Bytes reply(kReceiveBufferSize);
  EXPECT_FALSE(link.exchangeOnce(0, reply.data(), 42, reply));  // no such card
}

TEST_F(SimLink, CaptureNotPermittedOnlyWhenEveryCardLacksPermission) {
  addCards(2);
  wire.setOpenFailure("sim0", /*permissionDenied=*/true);
  openAll();
  EXPECT_FALSE(link.captureNotPermitted());  // sim1 opened
  EXPECT_EQ(link.openFailure(0), OpenFailure::NotPermitted);
  // The setting affects later opens; the handle sim1 already has is not touched.
  wire.setOpenFailure("sim1", /*permissionDenied=*/true);
  openAll();
  EXPECT_FALSE(link.captureNotPermitted()) << "sim1's handle stays open";
  // Closing everything forces both cards to be opened again, and now both are refused.
  link.closeAllCards();
  openAll();
  EXPECT_TRUE(link.captureNotPermitted());
}

// Handles live from one listing to the next; only a card whose interface went
// away, came back or failed gets a new one, and a new card is found.
TEST(CardHandles, ListingAgainReopensOnlyCardsThatChanged) {
  ManualClock clock;
  SimWire wire{clock};
  // Sits between Link and the wire, so it counts each open that Link asks for.
  test::CountingBackend counting(wire);
  Link link{counting, clock};
  wire.addInterface("sim0", cardMacOf(0));
  wire.addInterface("sim1", cardMacOf(1));
  ASSERT_TRUE(link.openAllCards());
  ASSERT_EQ(counting.opens(), 4) << "a send and a capture handle per card";

  // Frames waiting from before the listing are read off, not handed to anyone.
  wire.inject("sim0", frameOf(kEtherTypeHomePlugAv, 60));
  ASSERT_TRUE(link.openAllCards());
  EXPECT_EQ(counting.opens(), 4);
  EXPECT_EQ(link.receiveFrame(0), nullptr);

  struct Change {
    const char* what;
    std::function<void()> apply;
    int card;  // the card that must work afterwards
  };
  // The changes run in this order on one Link, each starting from what the last left behind; sim2,
  // for example, is still there when sim0's handles fail.
  const Change changes[] = {
      {"unplugged and plugged again", [&] {
         wire.removeInterface("sim1");
         // The name and the address are the same as before, so neither can tell Link that this is
         // a new interface.
         wire.addInterface("sim1", cardMacOf(1));
       }, 1},
      {"a card that appeared", [&] { wire.addInterface("sim2", cardMacOf(2)); }, 2},
      {"a handle that failed", [&] {
         wire.failHandles("sim0");
         // The failed handle is read once before the next listing and yields no frame.
         EXPECT_FALSE(link.receiveFrame(0));
       }, 0},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Counted afresh for each change: two more opens mean one card, where opening all of them
    // again would cost at least four.
    const int before = counting.opens();
    change.apply();
    ASSERT_TRUE(link.openAllCards());
    EXPECT_EQ(counting.opens(), before + 2) << "one card opened again";
    ASSERT_TRUE(link.isOpen(change.card));
    // Goes by the name Link has at that index, so the frame reaches the card under test wherever
    // the new listing placed it.
    wire.inject(link.deviceName(change.card), frameOf(kEtherTypeHomePlugAv, 60));
    EXPECT_NE(link.receiveFrame(change.card), nullptr) << "the new handle captures";
  }
}

}  // namespace
}  // namespace corvane::link
