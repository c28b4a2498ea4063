// SPDX-License-Identifier: GPL-3.0-or-later
// Forged frames from a third host on the segment, while corvane-cli scans the
// simulated home network over a bridge: replies of the other family, station
// lists naming group addresses, station counts that run past the frame's end
// and stations no device answers for. None of them may become a device of the
// database, and the scan still finds the home network.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_scan/programs.h"
#include "hostile/attacker_thread.h"
#include "hostile/quick_scan.h"
#include "link/pcap_backend.h"
#include "mme/frame_layout.h"
#include "mme/mme_fixture.h"
#include "platform/atomic_file.h"
#include "platform/mac.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"
#include "store/preferences.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::test::hostile {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

constexpr int kCycles = 3;
constexpr std::int32_t kScanPeriod = 10;  // quick cycles: every phase meets the forged frames
constexpr int kScanTimeLimitSeconds = 120;
constexpr auto kSendGap = std::chrono::milliseconds(1);

const Mac kLocalDevice{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const std::set<std::string> kHome{"00:B0:52:5C:A0:01", "00:B0:52:5C:A0:02", "00:B0:52:5C:A0:03",
                                  "00:B0:52:5C:A0:04"};

Mac stranger(std::uint8_t group, std::uint8_t n) { return Mac{0x00, 0xB0, 0x52, 0x77, group, n}; }

// A network-information confirmation "from the local device" listing these stations, `stated` of them.
Bytes stationList(const std::vector<Mac>& stations, std::size_t stated, std::size_t length) {
  Bytes body(19, 0);  // frame bytes 20 to 38: the count is body byte 18
  body[18] = static_cast<std::uint8_t>(stated);
  for (const Mac& station : stations) {
    Bytes entry(15, 0);
    std::copy(station.begin(), station.end(), entry.begin());
    entry[13] = 200;  // rate byte
    body.insert(body.end(), entry.begin(), entry.end());
  }
  Bytes frame = mme::testing::avFrame(0xA039, body, length, kLocalDevice, BridgedSegment::kCardMac);
  frame.resize(std::max(length, frame.size()));
  return frame;
}

// Sends the forger's frames from the attacker's namespace until stopped.
class Forger {
 public:
  Forger(const BridgedSegment& segment, std::function<Bytes(long)> make)
      : thread_(segment.attackerNamespace(), segment.attackerEnd(),
                [this, make = std::move(make)](link::RawHandle& handle, long n) {
                  const Bytes frame = make(n);
                  if (handle.send(frame.data(), frame.size())) ++sent_;
                  std::this_thread::sleep_for(kSendGap);
                }) {}
  bool start() { return thread_.start(); }
  long stop() {
    thread_.stop();
    return sent_;
  }

 private:
  std::atomic<long> sent_{0};
  AttackerThread thread_;  // last: stopped before sent_ goes
};

struct ForgedMode {
  const char* name;
  std::function<Bytes(long)> make;
  bool listedMayShow;  // stations the forgery names may be shown (never recorded)
};

const ForgedMode kModes[] = {
    {"HomePlug 1.0 parameters replies on an AV card",
     [](long n) {
       return mme::testing::hp1Frame(mme::kEntryParametersReply, Bytes(8, 0x11), 60, -1,
                                     stranger(0x01, static_cast<std::uint8_t>(n)), BridgedSegment::kCardMac);
     },
     false},
    {"station lists of group and zero addresses",
     [](long) {
       return stationList({Mac{0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB}, Mac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                           Mac{0x33, 0x33, 0x00, 0x00, 0x00, 0x01}, Mac{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E},
                           kZeroMac},
                          5, 60);
     },
     false},
    {"station counts past the frame's end",
     [](long n) {
       std::vector<Mac> listed;
       for (std::uint8_t i = 0; i < 98; ++i) listed.push_back(stranger(0x02, i));
       // 98 entries fill a full frame; 100 (or 255) are stated.
       return stationList(listed, n % 2 ? 100 : 255, 1514);
     },
     false},
    {"stations no device answers for",
     [](long n) {
       return stationList({stranger(0x03, static_cast<std::uint8_t>(n % 40)), stranger(0x03, 0xF0)}, 2, 60);
     },
     true},
};

std::set<std::string> recordedMacs(const TempFolder& work) {
  ScriptedUserInterface quiet;
  store::DeviceDatabase db(work.file(store::databaseFileName("Corvane Utility")), quiet);
  std::int32_t card = 0;
  auto cards = std::make_unique<discovery::CardNetworks>();
  db.loadDatabase(card, *cards);
  std::set<std::string> macs;
  for (int i = 0; i < db.recordCount(); ++i) macs.insert(formatMac(db.record(i).recordMac));
  return macs;
}

TEST(ForgedLan, NoForgedStationBecomesADeviceOfTheDatabase) {
  for (const ForgedMode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    BridgedSegment segment("fl");
    if (!isRoot()) GTEST_SKIP() << "needs root (network namespaces)";
    ASSERT_TRUE(segment.ok());
    Child sim({"ip", "netns", "exec", segment.deviceNamespace(), kSim, "--interface", segment.deviceEnd(),
               "--scenario", "home-av"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();

    Forger forger(segment, mode.make);
    ASSERT_TRUE(forger.start());
    const std::unique_ptr<TempFolder> work = quickScanFolder(kScanPeriod);
    const Finished scan = runToEnd({"timeout", std::to_string(kScanTimeLimitSeconds), "ip", "netns", "exec",
                                    segment.cardNamespace(), kCli, "--workdir", work->path(), "scan", "--cycles",
                                    std::to_string(kCycles), "--json", "--card", segment.cardEnd()});
    const long sent = forger.stop();
    EXPECT_GT(sent, 0);
    ASSERT_EQ(scan.status, 0) << scan.err;

    const json output = json::parse(scan.out, nullptr, false);
    ASSERT_TRUE(output.is_object()) << scan.out;
    const json& card = output["cards"][0];
    ASSERT_TRUE(card["local"].is_object()) << card.dump();
    EXPECT_EQ(card["local"]["mac"], formatMac(kLocalDevice));
    for (const json& remote : card["remotes"]) {
      const std::string mac = remote["mac"];
      const Mac parsed = parseMac(mac).value_or(kZeroMac);
      EXPECT_FALSE(mme::isGroupAddress(parsed) || parsed == kZeroMac) << mac;
      if (!mode.listedMayShow) EXPECT_EQ(kHome.count(mac), 1u) << mac << " was planted";
    }
    for (const std::string& mac : recordedMacs(*work)) EXPECT_EQ(kHome.count(mac), 1u) << mac << " was recorded";
    EXPECT_EQ(sim.stop(), 0) << sim.err();
  }
}

}  // namespace
}  // namespace corvane::test::hostile
