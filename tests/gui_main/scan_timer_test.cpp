// SPDX-License-Identifier: GPL-3.0-or-later
// The scan engine's ticks on the device worker: the engine starting its
// timer makes the worker tick at the engine's interval, stopping it stops
// the ticks.
#include "ui/scan_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/scripted_user_interface.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"
#include "ui/device_core.h"

namespace corvane::ui {
namespace {

// Connects the engine's timer requests to the device worker and watches both ends: the callback
// records what the engine asked for, while the tick count, read on the worker, shows whether ticks
// really happen. The callback must be registered before scanning starts, or the first request
// would go unseen.
TEST(ScanTicks, RunOnTheWorkerAtTheEnginesIntervalUntilStopped) {
  test::TempFolder folder;
  ScriptedUserInterface ui;
  test::SimSession started = test::startSimSession(folder, "home-av", ui);
  DeviceCore core(*started.session);
  std::atomic<bool> running = false;
  std::atomic<unsigned> interval = 0;
  runScanTicksOnWorker(core.discovery, core.worker, [&](bool on, unsigned ms) {
    running = on;
    interval = ms;
  });
  const auto ticks = [&] {
    int count = 0;
    // The phase is folded in so that a count repeated in the next phase still reads as a change:
    // phase 1 with 5 ticks gives 1005, phase 2 with 5 ticks gives 2005.
    core.worker.run([&] { count = core.discovery.tickCount() + 1000 * core.discovery.scanPhase(); });
    return count;
  };

  core.worker.run([&] { core.discovery.startScanning(); });
  EXPECT_TRUE(running);
  EXPECT_EQ(interval, core.discovery.timerIntervalMs());
  const int first = ticks();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ticks() == first && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(ticks(), first) << "the worker ticked on its own";

  core.worker.run([&] { core.discovery.stopScanning(); });
  EXPECT_FALSE(running);
  const int stopped = ticks();
  // Five intervals give a timer that is still running time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * core.discovery.timerIntervalMs()));
  EXPECT_EQ(ticks(), stopped);
}

}  // namespace
}  // namespace corvane::ui
