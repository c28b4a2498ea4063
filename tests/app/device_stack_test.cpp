// SPDX-License-Identifier: GPL-3.0-or-later
// The device stack as the front ends make it: the window's over a session and
// the command line's over a backend keep one database in the working folder;
// a stack without a working folder writes no file anywhere; its work runs on
// the worker and hands back what it gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "app/device_stack.h"
#include "app/session.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "sim/scenario.h"
#include "store/preferences.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

constexpr int kTickLimit = 100000;

std::set<Mac> recordedMacs(const store::DeviceDatabase& database) {
  std::set<Mac> macs;
  for (int position = 0; position < database.recordCount(); ++position)
    macs.insert(database.record(position).recordMac);
  return macs;
}

// Cards opened, the database loaded and the engine started, on the stack's worker.
bool startOnWorker(DeviceStack& stack) {
  return stack.call([&] {
    std::lock_guard hold(stack.lock);
    stack.link.openAllCards();
    stack.loadDatabase();
    return stack.startScanEngine(true);
  });
}

// Ticks until the cycle's full step has passed.
void runCycleOnWorker(DeviceStack& stack, Clock& clock) {
  stack.call([&] {
    for (int tick = 0; tick < kTickLimit; ++tick) {
      const int phase = stack.discovery.scanPhase();
      stack.discovery.scanTimerTick();
      if (phase != 0 && stack.discovery.scanPhase() == 0) return;
      clock.sleepMs(stack.discovery.timerIntervalMs());
    }
  });
}

TEST(DeviceStack, TheCommandLineAndTheWindowKeepOneDatabase) {
  TempFolder folder;
  // A title of its own: the database is named after the title, never a default.
  store::Preferences preferences = store::defaultPreferences();
  store::setText(preferences.programTitle, "Attic Powerline");
  test::writeBytes(folder.file(store::kPreferencesFileName), store::encodePreferences(preferences));
  ScriptedUserInterface ui;

  std::set<Mac> saved;
  {
    ManualClock clock;
    std::string error;
    auto network = sim::makeSimulatedNetwork("home-av", clock, error);
    ASSERT_TRUE(network) << error;
    DeviceStack command(*network, clock, ui, {folder.path(), store::loadPreferences(folder.path()), true});
    ASSERT_TRUE(startOnWorker(command));
    command.call([&] {
      command.recordSeenDevices();  // the first list's stations get records
      EXPECT_EQ(command.saveDatabase(), store::SaveResult::Saved);
    });
    saved = recordedMacs(command.database);
  }
  ASSERT_GT(saved.size(), 2u) << "the local device and the stations listed at once";
  EXPECT_TRUE(fs::exists(folder.file("Attic Powerline.data")));

  test::SimSession started = test::startSimSession(folder, "home-av", ui);
  ASSERT_TRUE(started.session && started.session->connected());
  DeviceStack window(*started.session);
  window.call([&] { window.loadDatabase(); });
  EXPECT_EQ(window.database.path(), folder.file("Attic Powerline.data"));
  EXPECT_EQ(recordedMacs(window.database), saved);
}

// scan.log at the diagnostics level that keeps it: in the working folder
// when the stack has one, nowhere (not in the current folder) when not.
TEST(DeviceStack, FilesGoToTheWorkingFolderOrNowhere) {
  struct Case {
    const char* name;
    bool withWorkingFolder;
  };
  for (const Case& c : {Case{"with a working folder", true}, Case{"without one", false}}) {
    SCOPED_TRACE(c.name);
    TempFolder working;
    TempFolder current;
    const fs::path before = fs::current_path();
    fs::current_path(current.path());
    {
      ManualClock clock;
      std::string error;
      auto network = sim::makeSimulatedNetwork("home-av", clock, error);
      ASSERT_TRUE(network) << error;
      ScriptedUserInterface ui;
      DeviceStackSetup setup;
      setup.preferences.diagnosticsLevel = discovery::kScanLogLevel;
      if (c.withWorkingFolder) setup.workingFolder = working.path();
      DeviceStack stack(*network, clock, ui, setup);
      ASSERT_TRUE(startOnWorker(stack));
      runCycleOnWorker(stack, clock);
      stack.call([&] { stack.discovery.stopScanning(); });
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(current.path())) << "nothing is written to the current folder";
    EXPECT_EQ(fs::exists(working.file(discovery::kScanLogFileName)), c.withWorkingFolder);
  }
}

TEST(DeviceStack, CallRunsOnTheWorkerAndHandsBackTheResultOrTheException) {
  ManualClock clock;
  std::string error;
  auto network = sim::makeSimulatedNetwork("home-av", clock, error);
  ASSERT_TRUE(network) << error;
  ScriptedUserInterface ui;
  DeviceStack stack(*network, clock, ui, {});
  EXPECT_TRUE(stack.call([&] { return stack.worker.onWorkerThread(); }));
  EXPECT_THROW(stack.call([]() -> int { throw std::runtime_error("a command's fault"); }), std::runtime_error);
  // The worker serves on after it.
  EXPECT_EQ(stack.call([&] { return stack.link.enumerateCards() ? stack.link.adapterCount() : -1; }), 1);
}

}  // namespace
}  // namespace corvane::app
