// SPDX-License-Identifier: GPL-3.0-or-later
// The scan cycle's timing, its pauses and the scan log.
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "discovery_bench.h"

namespace corvane::discovery::testing {
namespace {

// Drives the scan engine by calling its timer tick by hand, so the tests count time in ticks
// instead of waiting for a real timer. A test builds a bench, replaces the service callbacks it
// wants to watch, starts the engine and then ticks it, reading the phase and the refresh callbacks
// to see how far the cycle has got. The callbacks run inside the calls they observe and share
// local variables with the test by reference. The log tests run whole cycles and then read the
// file back.
constexpr Mac kLocalMac{0x00, 0xB0, 0x52, 0x5C, 0xB0, 0x01};

// Out-of-range settings are pulled to the nearest limit even though the start itself fails for
// want of a local device. The period has a floor of 1 and the misses stay within 1 to 10, so 0 and
// 12 become 1 and 10.
TEST(ScanEngine, SettingsAreKeptWithinTheirRange) {
  struct Case {
    std::uint16_t period;
    int misses;
    std::uint16_t periodKept;
    unsigned intervalMs;
    int missesKept;
  };
  const Case cases[] = {{30, 3, 30, 42, 3}, {1, 0, 1, 1, 1}, {0, 12, 1, 1, 10}, {7, 10, 7, 10, 10}};
  for (const Case& c : cases) {
    DiscoveryBench bench;
    bench.addCard(nullptr);
    EXPECT_FALSE(bench.discovery.startScanEngine(c.period, c.misses, true));
    EXPECT_EQ(bench.discovery.scanPeriod(), c.periodKept);
    EXPECT_EQ(bench.discovery.timerIntervalMs(), c.intervalMs);
    EXPECT_EQ(bench.discovery.missesTillDrop(), c.missesKept);
    EXPECT_FALSE(bench.discovery.running()) << "without a local device the timer stays off";
  }
}

// Ticks from the start of the cycle to each Main page refresh, by phase.
std::vector<std::pair<int, int>> refreshTicks(DiscoveryRig& rig, int ticks) {
  // The counter is declared outside the loop because the callback captures it by reference and
  // must see the number of the tick now running.
  std::vector<std::pair<int, int>> seen;
  int tick = 0;
  rig.discovery.services.refreshDeviceViews = [&](int phase) { seen.emplace_back(tick, phase); };
  for (tick = 1; tick <= ticks; ++tick) rig.discovery.scanTimerTick();
  return seen;
}

// One cycle is 64 ticks: five busy ones, thirty in phase 6 and thirty in phase 0. The refreshes at
// 1 and 35 therefore come back at 65 and 99, and 140 ticks stop short of the third full step at
// 163.
TEST(ScanEngine, BusyPhasesTakeATickAndWaitingPhasesThePeriod) {
  DiscoveryBench bench;
  bench.addCard(avDevice(kLocalMac, 3, "", "HomePlugAV", bench.clock));
  std::vector<bool> timer;
  bench.discovery.services.timerChanged = [&](bool running, unsigned interval) {
    timer.push_back(running);
    EXPECT_EQ(interval, 42u);
  };
  ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
  // Starting switches the timer off before it switches it on, so the callback fires twice.
  EXPECT_EQ(timer, (std::vector<bool>{false, true}));
  EXPECT_EQ(bench.discovery.scanPhase(), 1);
  // Phases 1 to 5 take a tick each and phase 6 thirty, then the full step;
  // phase 0 waits thirty ticks, the last of which starts phase 1 again.
  const auto seen = refreshTicks(bench, 140);
  const std::vector<std::pair<int, int>> expected{{1, 1}, {35, 7}, {65, 1}, {99, 7}, {129, 1}};
  EXPECT_EQ(seen, expected);
}

TEST(ScanEngine, WithoutLocalDeviceEveryPhaseLastsThePeriod) {
  DiscoveryBench bench;
  bench.addCard(avDevice(kLocalMac, 3, "", "HomePlugAV", bench.clock));
  ASSERT_TRUE(bench.discovery.startScanEngine(3, 3, true));
  // The device is removed after the start because a start without one returns false.
  bench.discovery.localDevice(0).present = 0;  // unplugged since the full step
  const auto seen = refreshTicks(bench, 18);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], std::make_pair(18, 7)) << "phases 1 to 6, three ticks each";
}

TEST(ScanEngine, PausedTicksDoNothing) {
  DiscoveryBench bench;
  bench.addCard(avDevice(kLocalMac, 3, "", "HomePlugAV", bench.clock));
  ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
  bool mayRun = false;
  bench.discovery.services.tickMayRun = [&] { return mayRun; };
  bench.discovery.scanTimerTick();
  EXPECT_EQ(bench.discovery.scanPhase(), 1);

  // A worker holds the device lock: the tick must not wait for it.
  mayRun = true;
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread worker([&] {
    // The device lock stays held while the worker waits on the condition variable, since the wait
    // gives up only the mutex it was passed.
    std::lock_guard device(bench.lock);
    std::unique_lock guard(m);
    held = true;
    cv.notify_all();
    cv.wait(guard, [&] { return release; });
  });
  {
    std::unique_lock guard(m);
    // Without this wait the tick could run before the worker has the lock, and the test would
    // prove nothing.
    cv.wait(guard, [&] { return held; });
  }
  bench.discovery.scanTimerTick();
  EXPECT_EQ(bench.discovery.scanPhase(), 1);
  EXPECT_EQ(bench.discovery.tickCount(), 0);
  {
    std::lock_guard guard(m);
    release = true;
  }
  cv.notify_all();
  // Joining makes sure the device lock has been given up before the next tick tries it.
  worker.join();

  bench.discovery.scanTimerTick();
  EXPECT_EQ(bench.discovery.scanPhase(), 2) << "the lock is free again";
}

// With a period of 1, phases 1 to 6 need one tick each, so the limit of seven is enough to reach
// the full step. The extra tick afterwards would leave phase 0 at once if it were allowed to run.
TEST(ScanEngine, ForcedScanIsClearedAfterTheFullStep) {
  DiscoveryBench bench;
  bench.addCard(avDevice(kLocalMac, 3, "", "HomePlugAV", bench.clock));
  bool autoScanOff = true, forceScan = true, autoScanAsked = true;
  bench.discovery.services.setAutoScan = [&](bool on) { autoScanAsked = on; };
  bench.discovery.services.tickMayRun = [&] { return !autoScanOff || forceScan; };
  bench.discovery.services.clearForceScan = [&] { forceScan = false; };
  ASSERT_TRUE(bench.discovery.startScanEngine(1, 3, false));
  EXPECT_FALSE(autoScanAsked);
  for (int tick = 0; tick < 7 && forceScan; ++tick) bench.discovery.scanTimerTick();
  EXPECT_FALSE(forceScan);
  EXPECT_EQ(bench.discovery.scanPhase(), 0);
  bench.discovery.scanTimerTick();
  EXPECT_EQ(bench.discovery.scanPhase(), 0) << "automatic scanning is off";
}

// The first list must not wait three timer ticks for the stations' rates.
TEST(ScanEngine, FirstStartListsEveryStationWithItsRateBeforeAnyTick) {
  ScenarioBench bench("home-av");
  ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
  const CardNetwork& card = bench.discovery.cards()[0];
  EXPECT_TRUE(card.localPresent);
  EXPECT_EQ(fixedText(card.networkName), "HomePlugAV");
  std::size_t rated = 0;
  for (const RemoteDevice& slot : card.remotes)
    if (slot.present && slot.mac != kZeroMac && slot.rates.currentMbps > 0) ++rated;
  EXPECT_EQ(rated, 3u) << "every station of the network, each with its rate";
  // The timer's cycle starts as it always did: phase 1 on the first tick.
  EXPECT_TRUE(bench.discovery.running());
  EXPECT_EQ(bench.discovery.scanPhase(), 1);
  EXPECT_EQ(bench.discovery.tickCount(), 0);
}

// A statistics reply, asked for after the first list, brings each station's
// rate as the local adapter measures it now: the local adapter's reply lists
// its links, a remote station's reply its own, of which only its link to the
// local adapter is one of ours. The rates moved after the first list, so a
// reply read in another frame's layout, or a remote's link between two other
// stations taken as ours, shows.
TEST(ScanEngine, StatisticsRepliesGiveEachStationItsLinkToTheLocalAdapter) {
  constexpr Mac kLocal{0x00, 0x50, 0xC2, 0x00, 0x00, 0x01};
  constexpr Mac kA{0x00, 0x50, 0xC2, 0x00, 0x00, 0x0A};
  constexpr Mac kB{0x00, 0x50, 0xC2, 0x00, 0x00, 0x0B};
  struct Case {
    const char* family;
    bool turbo;
    int kind;
    double localToA, localToB, aToB, localToALater;
  };
  // Rates each family's statistics encoding gives back whole.
  const Case cases[] = {
      {"Turbo", true, 2, 60, 30, 14, 85},
      {"HomePlug 1.0", false, 3, 13, 6, 1, 5},
  };
  for (const Case& c : cases) {
    DiscoveryBench bench;
    bench.addCard(hp1Device(kLocal, c.turbo, c.kind, "HomePlug"));
    bench.addRemote(hp1Device(kA, c.turbo, c.kind, "HomePlug"));
    bench.addRemote(hp1Device(kB, c.turbo, c.kind, "HomePlug"));
    bench.medium.setRate(kLocal, kA, c.localToA);
    bench.medium.setRate(kLocal, kB, c.localToB);
    bench.medium.setRate(kA, kB, c.aToB);
    ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true)) << c.family;
    // Phases 1 to 5: the version query of phase 4 tells which stations are Turbo.
    for (int tick = 0; tick < 5; ++tick) bench.timerTick();
    ASSERT_EQ(bench.discovery.scanPhase(), 6) << c.family;
    bench.medium.setRate(kLocal, kA, c.localToALater);
    ASSERT_TRUE(bench.layer.sendNetworkStatsRequest(0, kBroadcastMac));
    bench.clock.sleepMs(50);  // every station's reply waits on the card
    bench.discovery.scanTimerTick();  // takes the replies; phase 6 asks for nothing
    const CardNetwork& card = bench.discovery.cards()[0];
    const RemoteDevice* a = findRemote(card, kA);
    const RemoteDevice* b = findRemote(card, kB);
    ASSERT_TRUE(a && b) << c.family;
    EXPECT_EQ(a->remoteType, c.turbo ? kRemoteTurbo : kRemoteHomePlug1) << c.family;
    EXPECT_EQ(a->rates.currentMbps, c.localToALater) << c.family;
    EXPECT_EQ(b->rates.currentMbps, c.localToB) << c.family << ": not the link between A and B";
  }
}

// A file that can't be opened gives an empty string, so the caller can't tell a missing log from
// an empty one.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ScanLog, WrittenAtDiagnosticsLevelTwentyOnly) {
  for (const int level : {19, 20}) {
    ScenarioBench bench("home-av");
    bench.discovery.settings.diagnosticsLevel = level;
    bench.discovery.settings.workingFolder = bench.folder.path();
    ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
    bench.runCycles(2);
    const std::string log = readText(bench.folder.file("scan.log"));
    if (level < 20) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    EXPECT_NE(log.find("\tdevice\t\t\tpresent\tmissesTillDrop\n\n"), std::string::npos);
    EXPECT_NE(log.find("NIC #0:\t02:43:56:53:00:01\tPresent=1\n"), std::string::npos);
    // The row ends with the present flag 1 and the 3 misses given to the start.
    EXPECT_NE(log.find("\t00:B0:52:5C:A0:02\t1\t3\n"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace corvane::discovery::testing
