// SPDX-License-Identifier: GPL-3.0-or-later
// The faults the hostile LAN test found, each as one forged frame that a
// neighbour on the card's segment slips in just before the simulated home
// network's own answer: the scan must end up exactly as on a quiet segment.
// And the waits that a flood of frames held for ever.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/discovery_bench.h"
#include "hostile/hostile_frames.h"
#include "mme/mme_fixture.h"

namespace corvane::test::hostile {
namespace {

using discovery::testing::ScenarioBench;
using mme::testing::avFrame;
using mme::testing::hp1Frame;

// Kept in step with the "home-av" scenario: kLocal is the simulated local device and kStation one
// of its remote stations. kStranger and kOtherHost start with 0x02, the prefix of locally
// administered single-host addresses, so they cannot collide with the simulated adapters, whose
// addresses start with 00:B0:52.
const Mac kCard = discovery::testing::cardMac(0);
const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kStation{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};
const Mac kStranger{0x02, 0xBA, 0xD0, 0x00, 0x00, 0x66};
const Mac kOtherHost{0x02, 0x0E, 0xE0, 0x00, 0x00, 0x07};

// The message type lies low byte first in bytes 15 and 16, behind the 14-byte Ethernet header and
// one more byte: 0x00, 0xA0 there reads as 0xA000. The size test must come first, as it keeps
// f[16] within the frame.
bool isAv(const Bytes& f, std::uint16_t type) {
  return f.size() > 16 && f[12] == 0x88 && f[13] == 0xE1 && (f[15] | f[16] << 8) == type;
}
// Looks at the single byte at offset 15, so an entry of this type further into the frame does not
// match.
bool isHp1(const Bytes& f, std::uint8_t entry) {
  return f.size() > 15 && f[12] == 0x88 && f[13] == 0x7B && f[15] == entry;
}

// Answers chosen frames of the program with forged ones, ahead of the devices.
class Neighbour final : public link::WireStation {
 public:
  Neighbour(std::function<bool(const Bytes&)> when, std::function<Bytes()> forge)
      : when_(std::move(when)), forge_(std::move(forge)) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    // The forgery is made afresh and sent for each matching frame, not just the first, so a
    // request the program repeats meets it again.
    if (when_(Bytes(frame, frame + length))) reply(forge_(), 0);
  }

 private:
  std::function<bool(const Bytes&)> when_;
  std::function<Bytes()> forge_;
};

// What the pages and the command line show of card 0.
std::string describe(discovery::Discovery& d) {
  // The result is compared as a whole string with that of another run, so nothing that varies
  // between equal runs, such as a time, may be added here.
  std::ostringstream out;
  const discovery::LocalDevice& local = d.localDevice(0);
  const discovery::CardNetwork& card = d.cards()[0];
  out << "local " << formatMac(local.deviceMac) << " type " << local.deviceType << " present " << local.present
      << " chip " << d.localTexts(0).chip << " firmware " << d.localTexts(0).firmware << "\nnetwork "
      << discovery::fixedText(card.networkName) << "\n";
  for (const discovery::RemoteDevice& slot : card.remotes) {
    // A zero address marks an empty slot. The others are written in slot order, so a station that
    // lands in a different slot changes the text too.
    if (slot.mac == kZeroMac) continue;
    out << "remote " << formatMac(slot.mac) << " present " << slot.present << " type " << slot.remoteType
        << " rate " << slot.rates.currentMbps << " firmware " << discovery::fixedText(slot.firmwareText) << "\n";
  }
  return out.str();
}

// A null neighbour gives the quiet segment. The bench is new on each call, so nothing a forged
// frame did in one case carries over to the next. The neighbour is attached before the scan engine
// starts, so the requests sent during the start can be answered by it as well.
std::string scanHomeNetwork(std::shared_ptr<link::WireStation> neighbour) {
  ScenarioBench bench("home-av");
  if (neighbour) bench.network->wire().attach("sim0", neighbour);
  bench.discovery.startScanEngine(30, 3, true);
  bench.runCycles(2);
  return describe(bench.discovery);
}

// Builds 19 bytes: the kind and six zeros, then one station entry of a 6-byte address and a 6-byte
// field that opens with the rate, low byte first (0xE8, 0x03 is 0x03E8, 1000). The station listed
// is kStation whatever the source, so a reply that is believed would touch a station the quiet
// report also shows.
Bytes statisticsReply(const Mac& source, const Mac& destination, std::uint8_t kind) {
  Bytes data{kind, 0, 0, 0, 0, 0, 0};
  for (const Mac& mac : {kStation}) {
    data.insert(data.end(), mac.begin(), mac.end());
    data.insert(data.end(), {0xE8, 0x03, 0, 0, 0, 0});  // raw rate 1000
  }
  return hp1Frame(mme::kEntryNetworkStats, data, 60, 0xBB, source, destination);
}

// The 4 ahead of 'E' is the length of the text and the closing 0 that of the empty product, so a
// different text needs its length byte changed with it.
Bytes hp1VersionReply(const Mac& source, bool remote) {
  // Identifier, reply code, remote flag, version 1.4, then "EVIL" and an empty product.
  const Bytes data{0x00, 0x04, 0x87, 0x90, static_cast<std::uint8_t>(remote), 0, 1, 4, 0x15, 4, 'E', 'V', 'I', 'L', 0};
  return hp1Frame(mme::kEntryVendor, data, 60, -1, source, kCard);
}

// The body begins at f[20], so the 18 leading bytes put the station count at f[38] and the 15-byte
// entry at f[39]. The entry names kStranger, which is no part of the home network: a list that is
// believed can show up as an additional remote.
Bytes networkInfo(const Mac& source, const Mac& destination) {
  Bytes body(18, 0);
  body[0] = 1;
  body.push_back(1);  // one station, f[38]
  Bytes entry(15, 0);
  std::copy(kStranger.begin(), kStranger.end(), entry.begin());
  entry[13] = 151;
  body.insert(body.end(), entry.begin(), entry.end());
  return avFrame(0xA039, body, 64, source, destination);
}

// The fault is worded as what has happened if the case fails, as it becomes the trace printed with
// a mismatch.
struct Case {
  const char* fault;
  std::function<bool(const Bytes&)> when;
  std::function<Bytes()> forge;
};

TEST(SpoofedReplies, TheScanReportsWhatAQuietSegmentShows) {
  // These predicates pick the moment of the scan at which the forgery arrives. A confirmation's
  // type is its request's plus one, as 0xA039 for 0xA038, so 0xA029 sent on 0xA000 or 0xA024 is an
  // answer to another question. A predicate for a new case must match a frame the scan really
  // sends, or the neighbour stays silent.
  const auto getVersion = [](const Bytes& f) { return isAv(f, 0xA000); };
  const auto networkInfoRequest = [](const Bytes& f) { return isAv(f, 0xA038); };
  const auto readModule = [](const Bytes& f) { return isAv(f, 0xA024); };
  const auto versionQuery = [](const Bytes& f) { return isHp1(f, mme::kEntryVendor); };
  const Case cases[] = {
      {"a stranger's commit confirmation answered the local device probe", getVersion,
       [] { return avFrame(0xA029, {0x00}, 64, kStranger, kCard); }},
      {"a stranger's station list was taken", networkInfoRequest, [] { return networkInfo(kStranger, kCard); }},
      {"the local device's station list to another host was taken", networkInfoRequest,
       [] { return networkInfo(kLocal, kOtherHost); }},
      {"a stranger's refusal ended the key read", readModule,
       [] { return avFrame(0xA025, {0x01}, 64, kStranger, kCard); }},
      {"a stranger's commit confirmation ended the key read", readModule,
       [] { return avFrame(0xA029, {0x00}, 64, kStranger, kCard); }},
      {"a host action indication sent the key read's requests to a stranger", readModule,
       [] { return avFrame(0xA062, {0x00}, 64, kStranger, kCard); }},
      {"a HomePlug 1.0 statistics reply took over the AV card's local device", versionQuery,
       [] { return statisticsReply(kStranger, kCard, 0x02); }},
      {"a statistics reply from the card's own address made the card its own local device", versionQuery,
       [] { return statisticsReply(kCard, kCard, 0x01); }},
      {"a HomePlug 1.0 local version reply took over the AV card's local device", versionQuery,
       [] { return hp1VersionReply(kStranger, false); }},
      {"a HomePlug 1.0 remote version reply made an AV station Turbo", versionQuery,
       [] { return hp1VersionReply(kStation, true); }},
      {"HomePlug 1.0 statistics replaced an AV station's rate", versionQuery,
       [] { return statisticsReply(kLocal, kCard, 0x81); }},
  };
  const std::string quiet = scanHomeNetwork(nullptr);
  // Guards the comparison below: two reports that both found nothing would be equal as well.
  ASSERT_NE(quiet.find("network HomePlugAV"), std::string::npos) << quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_EQ(scanHomeNetwork(std::make_shared<Neighbour>(c.when, c.forge)), quiet);
  }
}

// A backlog of frames that waited before the request: read off, and the
// answer taken when it comes, well within the wait.
TEST(FloodedWaits, ConfirmationBehindABacklogIsTakenWhenItComes) {
  ScenarioBench bench("home-av");
  ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));  // the card is known to be AV
  HostileFrames noise(1, {kCard, kLocal, {kStation, kStation, kStation}});
  for (int i = 0; i < 5000; ++i) bench.network->wire().inject("sim0", noise.next());
  ASSERT_TRUE(bench.layer.sendAvRequest(0, kLocal, mme::kMsgGetVersion));
  mme::AvResult result;
  const std::uint64_t start = bench.clock.nowMs();
  ASSERT_TRUE(bench.layer.waitForConfirm(mme::kMsgGetVersion, result));
  EXPECT_EQ(result.source(), kLocal);
  EXPECT_LT(bench.clock.nowMs() - start, mme::kConfirmWaitMs);
}

// The 5000 frames are waiting before the pass begins. A pass that started its time anew with each
// frame it read would overrun the limit; the extra millisecond allows for the clock step on which
// it notices the end.
TEST(FloodedWaits, ReplyPumpPassEndsWhileFramesKeepComing) {
  ScenarioBench bench("home-av");
  bench.link.openAllCards();
  for (int i = 0; i < 5000; ++i)
    bench.network->wire().inject("sim0", hp1Frame(mme::kEntryKeySetConfirm, {}, 60, -1, kStranger, kCard));
  const std::uint64_t start = bench.clock.nowMs();
  bench.layer.processHp1Replies();
  EXPECT_LE(bench.clock.nowMs() - start, mme::kReplyPumpMs + 1);
}

}  // namespace
}  // namespace corvane::test::hostile
