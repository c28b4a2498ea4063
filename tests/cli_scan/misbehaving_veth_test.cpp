// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli over real libpcap against a corvane-sim local device whose
// module reads misbehave: the scan ends within the key read's bounds, names
// the network it could not read "Unknown Networkname" and still lists the
// stations; adding a device then stops without sending any key.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli_scan/programs.h"
#include "hostile/quick_scan.h"
#include "link/capture_filter.h"
#include "link/pcap_backend.h"
#include "mme/frame_layout.h"
#include "mme/transfer_state.h"
#include "platform/mac.h"
#include "sim/scenario.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::test {
namespace {

using nlohmann::json;

constexpr char kTimeLimitSeconds[] = "60";  // far above a run that ends: reaching it means it read for ever
constexpr int kTimedOut = 124;              // timeout(1)'s status
const std::string kLocalDevice = "00:B0:52:5C:A0:01";
const std::map<std::string, int> kHomeRates{
    {"00:B0:52:5C:A0:02", 200}, {"00:B0:52:5C:A0:03", 132}, {"00:B0:52:5C:A0:04", 80}};

// The requests the card sent, as a second capture on the card's end sees them.
class WireCount {
 public:
  explicit WireCount(const std::string& interface) {
    link::OpenError error;
    handle_ = backend_.open(interface, link::OpenParams{}, error);
    std::string filterError;
    if (handle_ && !handle_->setFilter(link::captureFilter(), filterError)) handle_.reset();
  }
  bool ok() const { return handle_ != nullptr; }
  // Takes what was captured since the last call.
  void collect() {
    while (handle_->dispatch(64, [this](const std::uint8_t* frame, std::size_t length) {
      if (length < 24 || frame[12] != 0x88 || frame[13] != 0xE1) return;
      if (macFromBytes(frame + 6) != VethNamespace::kCardMac) return;  // the device's answers
      const std::uint16_t type = static_cast<std::uint16_t>(frame[15] | frame[16] << 8);
      ++requests_[type];
    }) > 0) {
    }
  }
  int requests(std::uint16_t type) const { return requests_.count(type) ? requests_.at(type) : 0; }
  void clear() {
    collect();
    requests_.clear();
  }

 private:
  link::PcapBackend backend_;
  std::unique_ptr<link::RawHandle> handle_;
  std::map<std::uint16_t, int> requests_;
};

std::vector<std::string> inCard(const VethNamespace& ns, const TempFolder& work, std::vector<std::string> command) {
  std::vector<std::string> argv{"timeout",         kTimeLimitSeconds, "ip",       "netns",    "exec",
                                ns.name(),         "env",             "CORVANE_CAPTURE=pcap", kCli,
                                "--workdir",       work.file(""),     "--card",   ns.cardEnd()};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

TEST(MisbehavingDeviceOverVeth, TheScanEndsWithinTheKeyReadsBoundsAndNoKeyIsSent) {
  VethNamespace ns("mb", VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  WireCount wire(ns.cardEnd());
  ASSERT_TRUE(wire.ok());
  // Each key read asks for at most the longest block taken (12 chunks) and the retries.
  constexpr int kMostReadsPerKeyRead = 12 + mme::kStepRetries;
  // One key read in every full step: a scan of one cycle has two (the
  // engine's start and the cycle's), adding a device one (its start).
  constexpr int kScanKeyReads = 2;
  constexpr int kAddKeyReads = 1;
  for (const char* fault : {"repeatLastChunk", "offsetZero", "emptyChunks", "neverDone"}) {
    SCOPED_TRACE(fault);
    TempFolder folder;
    json scenario = json::parse(sim::scenarioJson("home-av"));
    scenario["devices"][0]["readFault"] = fault;  // the card's local device
    std::ofstream(folder.file("scenario.json")) << scenario.dump();
    Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--file",
               folder.file("scenario.json")});
    ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();
    wire.clear();

    const std::unique_ptr<TempFolder> work = hostile::quickScanFolder(1);
    const Finished scan = runToEnd(inCard(ns, *work, {"scan", "--json", "--cycles", "1"}));
    wire.collect();
    ASSERT_NE(scan.status, kTimedOut) << "the scan read for ever";
    ASSERT_EQ(scan.status, 0) << scan.err;
    const json output = json::parse(scan.out, nullptr, false);
    ASSERT_TRUE(output.is_object()) << scan.out;
    const json& card = output["cards"][0];
    EXPECT_EQ(card["local"]["mac"], kLocalDevice) << card.dump();
    EXPECT_EQ(card["network"], (json{{"name", "Unknown Networkname"}, {"public", false}}));
    std::map<std::string, int> rates;
    for (const json& remote : card["remotes"]) rates[remote["mac"]] = remote["rateMbps"];
    EXPECT_EQ(rates, kHomeRates) << "the scan goes on";
    EXPECT_GE(wire.requests(mme::kMsgReadModule), kScanKeyReads);
    EXPECT_LE(wire.requests(mme::kMsgReadModule), kScanKeyReads * kMostReadsPerKeyRead);
    EXPECT_EQ(wire.requests(mme::kMsgSetKey), 0);

    // Without the network's key there is nothing to give a new device.
    wire.clear();
    const Finished add =
        runToEnd(inCard(ns, *work, {"add-device", "--name", "Den", "--password", "DVGH-XSYC-MUFR-TKLB"}));
    wire.collect();
    ASSERT_NE(add.status, kTimedOut) << "the add read for ever";
    EXPECT_EQ(add.status, 1) << add.out << add.err;
    EXPECT_EQ(add.out.find("Device was added"), std::string::npos) << add.out;
    EXPECT_EQ(wire.requests(mme::kMsgSetKey), 0) << "a key went out that was never read";
    EXPECT_GE(wire.requests(mme::kMsgReadModule), kAddKeyReads);
    EXPECT_LE(wire.requests(mme::kMsgReadModule), kAddKeyReads * kMostReadsPerKeyRead);
    EXPECT_EQ(sim.stop(), 0) << sim.err();
  }
}

}  // namespace
}  // namespace corvane::test
