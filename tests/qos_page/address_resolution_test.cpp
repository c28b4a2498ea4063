// SPDX-License-Identifier: GPL-3.0-or-later
// The address-resolution request and the check of what comes back, byte for
// byte, and resolveMac through exchangeOnce on the simulated wire.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/hex.h"
#include "link/adapter_table.h"
#include "link/sim_wire.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "qos/address_resolution.h"
#include "qos/qos_engine.h"
#include "support/arp_frames.h"
#include "support/fake_toolkit.h"

namespace corvane::qos {
namespace {

// Covers three layers: building and judging single frames, turning address text into bytes, and a
// whole lookup by QosEngine. For the lookup, the fixture joins a fake toolkit, a simulated wire
// with one card and a host that answers. The engine first finds its card through the tools, then
// the device lock is taken, and only then is the address resolved. The constants are shared: kCard
// asks, kTarget is the address asked for, and kHost is the answer.
const Mac kCard{0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
const Mac kHost{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const Ipv4Address kTarget{10, 0, 0, 7};

std::vector<std::uint8_t> hex(const std::string& text) { return corvane::test::hexBytes(text); }

std::vector<std::uint8_t> reply(const Mac& to, const Mac& from, const Ipv4Address& sender) {
  return test::arpReply(to, from, sender);
}

TEST(ArpRequest, BytesAsLaidOut) {
  const auto request = buildArpRequest(kCard, kTarget);
  // Broadcast destination, the card as source, then the ARP fields with an all-zero sender address
  // and an unknown target MAC. These are 42 bytes; 14 zeros behind them bring the frame to 56.
  const auto expected = hex(
      "ffffffffffff 020000000002 0806 0001 0800 06 04 0001 020000000002 00000000 000000000000 0a000007"
      "0000000000000000000000000000");
  EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), expected);
}

TEST(ArpReply, OnlyARealReplyToTheCardCounts) {
  // The untouched reply has to pass first, so that each refusal below can only come from the one
  // byte that was changed.
  EXPECT_EQ(arpReplySender(reply(kCard, kHost, kTarget), kCard, kTarget), kHost);
  // Two-byte fields have their high byte first, so + 1 reaches the low one: operation 2 becomes 1,
  // a request, and EtherType 0x0806 becomes 0x0800.
  struct Spoil {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  } spoils[] = {
      {"hardware length 8", arp_offset::kHardwareLength, 8},
      {"protocol length 16", arp_offset::kProtocolLength, 16},
      {"a request", arp_offset::kOperation + 1, 1},
      {"not ARP", arp_offset::kEtherType + 1, 0x00},
      {"another hardware type", arp_offset::kHardwareType + 1, 6},
      {"another protocol", arp_offset::kProtocolType, 0x86},
      {"to another card", arp_offset::kDestination + 5, 0x03},
      {"about another address", arp_offset::kSenderIp + 3, 8},
  };
  for (const auto& s : spoils) {
    auto frame = reply(kCard, kHost, kTarget);
    frame[s.offset] = s.value;
    EXPECT_FALSE(arpReplySender(frame, kCard, kTarget)) << s.what;
  }
  const auto full = reply(kCard, kHost, kTarget);
  // The bytes past n still lie in memory and are valid, so code that ignored the length of the
  // span would accept these frames.
  for (std::size_t n = 0; n < arp_offset::kTargetMac; ++n)
    EXPECT_FALSE(arpReplySender(std::span(full.data(), n), kCard, kTarget)) << n << " bytes";
}

TEST(ArpTexts, CardAndTargetAddresses) {
  EXPECT_EQ(cardMacFromText("02:00:00:00:00:02"), kCard);
  EXPECT_EQ(cardMacFromText("00:1a:2B:3c:4D:5e"), kHost);
  // Bad card text gives the zero address, whereas ipv4FromText gives no value at all.
  EXPECT_EQ(cardMacFromText(""), kZeroMac);
  EXPECT_EQ(ipv4FromText("10.0.0.7"), kTarget);
  EXPECT_EQ(ipv4FromText("192.168.001.254"), (Ipv4Address{192, 168, 1, 254}));
  for (const char* bad : {"10.0.0", "10.0.0.7.", "300.0.0.7", "", "0.0.0.0.0"}) EXPECT_FALSE(ipv4FromText(bad)) << bad;
}

// A host behind the card that answers requests for its address, with the
// hardware and protocol length bytes it is given.
class ArpHost final : public link::WireStation {
 public:
  ArpHost(std::uint8_t hardwareLength, std::uint8_t protocolLength)
      : hardwareLength_(hardwareLength), protocolLength_(protocolLength) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& send) override {
    // Counted before the filter, so any frame that reaches the host shows up in the count.
    ++requests;
    if (!test::isArpRequestFor({frame, length}, kTarget)) return;
    // The answer goes to the sender found in the request, not to a fixed card.
    send(test::arpReply(test::arpAsker({frame, length}), kHost, kTarget, hardwareLength_, protocolLength_), 0);
  }
  int requests = 0;

 private:
  std::uint8_t hardwareLength_;
  std::uint8_t protocolLength_;
};

class ResolveOnWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(toolkit_.ok());
    // Both tool outputs and the wire have to describe the same card: number 1, sim0 and the
    // address in kCard.
    toolkit_.addTool("pcapdevs", " 1 02:00:00:00:00:02 sim0\r\n");
    toolkit_.addTool("int6kstat", "Card 1 sim0 02:00:00:00:00:02\r\n");
    wire_.addInterface("sim0", kCard);
    // Comes after addInterface, so that the card is there to be listed.
    link_.enumerateCards();
  }
  std::string resolveWith(std::uint8_t hardwareLength, std::uint8_t protocolLength) {
    auto host = std::make_shared<ArpHost>(hardwareLength, protocolLength);
    // A test may call this twice; without detaching, the host of the first call would still answer
    // with its own length bytes.
    wire_.detachAll("sim0");
    wire_.attach("sim0", host);
    QosServices s;
    s.toolkitFolder = toolkit_.toolkitFolder();
    s.clock = &clock_;
    s.link = &link_;
    s.deviceLock = &lock_;
    s.ui = &ui_;
    QosEngine engine(s);
    // Has to come first: the refresh determines the adapter that the lookup then uses.
    EXPECT_EQ(engine.refreshQosStations(), 1);
    EXPECT_EQ(engine.qosAdapterIndex(), 1);
    // Kept in a named variable so that the lock lasts through resolveMac; a temporary would
    // release it at once.
    const auto held = engine.tryDeviceLock();
    EXPECT_TRUE(held.owns_lock());
    const std::string mac = engine.resolveMac("10.0.0.7");
    requests_ = host->requests;
    return mac;
  }

  test::FakeToolkit toolkit_;
  // Members are built in the order of declaration, and wire_ and link_ take references to the
  // clock, so it has to stand before both.
  ManualClock clock_;
  link::SimWire wire_{clock_};
  link::Link link_{wire_, clock_};
  link::DeviceLock lock_;
  ScriptedUserInterface ui_;
  int requests_ = 0;
};

TEST_F(ResolveOnWire, AnsweredAddressIsShown) {
  EXPECT_EQ(resolveWith(6, 4), "00:1A:2B:3C:4D:5E");
  // A good answer ends the lookup, so no second request goes out.
  EXPECT_EQ(requests_, 1);
}

TEST_F(ResolveOnWire, ReplyWithOtherLengthBytesIsNotTaken) {
  EXPECT_EQ(resolveWith(8, 4), "");
  // The host did answer each time, but a refused reply counts as none, so the request is repeated
  // until the tries are used up.
  EXPECT_EQ(requests_, kArpTries);
  EXPECT_EQ(resolveWith(6, 16), "");
}

}  // namespace
}  // namespace corvane::qos
