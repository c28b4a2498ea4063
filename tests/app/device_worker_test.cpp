// SPDX-License-Identifier: GPL-3.0-or-later
// The device worker: work runs on its own thread in the order posted, one
// user operation at a time, cancellable, with the steps it names told to
// its observer; the periodic tick runs between tasks, never beside one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/device_worker.h"

namespace corvane::app {
namespace {

using namespace std::chrono_literals;

TEST(DeviceWorker, RunsPostedWorkInOrderOnItsOwnThread) {
  DeviceWorker worker;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 5; ++i)
    worker.post([&, i] {
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  worker.waitIdle();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (const auto& id : threads) EXPECT_NE(id, std::this_thread::get_id());
  bool onWorker = false;
  worker.run([&] { onWorker = worker.onWorkerThread(); });
  EXPECT_TRUE(onWorker);
  EXPECT_FALSE(worker.onWorkerThread());
}

TEST(DeviceWorker, ASecondOperationIsRefusedWhileOneRunsAndCancelReachesTheFirst) {
  std::atomic<bool> started{false};
  std::vector<std::string> steps;
  std::mutex stepsMutex;
  DeviceWorker worker;  // after what its work uses: it stops first
  worker.setStateObserver([&](const WorkerState& state) {
    std::lock_guard hold(stepsMutex);
    steps.push_back(state.operationRunning ? state.operationName + ": " + state.step : "idle");
  });
  int formsTried = 0;
  bool finishedRan = false;
  auto first = worker.startOperation(
      "Password", [&](OperationControl& control) {
        started = true;
        for (int form = 0; form < 100 && !control.cancelRequested(); ++form) {
          control.setStep("form " + std::to_string(form));
          ++formsTried;
          std::this_thread::sleep_for(2ms);
        }
      },
      [&] { finishedRan = true; });
  ASSERT_TRUE(first);
  while (!started) std::this_thread::yield();
  EXPECT_TRUE(worker.operationRunning());
  EXPECT_EQ(worker.startOperation("Other", [](OperationControl&) {}), nullptr);

  first->requestCancel();
  worker.waitIdle();
  EXPECT_TRUE(first->finished());
  EXPECT_TRUE(finishedRan);
  EXPECT_LT(formsTried, 100);
  EXPECT_FALSE(worker.operationRunning());
  {
    std::lock_guard hold(stepsMutex);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front(), "Password: ");
    EXPECT_EQ(steps[1], "Password: form 0");
    EXPECT_EQ(steps.back(), "idle");
  }
  // Once it ended, the next operation may start.
  EXPECT_NE(worker.startOperation("Other", [](OperationControl&) {}), nullptr);
  worker.waitIdle();
}

// Every page watches the worker on its own: the observers added beside the
// set one all hear each change, a removed one hears nothing more.
TEST(DeviceWorker, AddedObserversHearEveryChangeUntilRemoved) {
  std::mutex heardMutex;
  std::vector<std::string> heard;
  DeviceWorker worker;
  const auto note = [&](const std::string& who) {
    return [&, who](const WorkerState& state) {
      std::lock_guard hold(heardMutex);
      heard.push_back(who + (state.operationRunning ? " " + state.operationName : " idle"));
    };
  };
  worker.setStateObserver(note("set"));
  const int main = worker.addStateObserver(note("main"));
  const int privacy = worker.addStateObserver(note("privacy"));
  EXPECT_NE(main, privacy);
  ASSERT_TRUE(worker.startOperation("Scan", [](OperationControl&) {}));
  worker.waitIdle();
  worker.removeStateObserver(main);
  ASSERT_TRUE(worker.startOperation("Add", [](OperationControl&) {}));
  worker.waitIdle();
  std::lock_guard hold(heardMutex);
  EXPECT_EQ(heard, (std::vector<std::string>{"set Scan", "main Scan", "privacy Scan", "set idle", "main idle",
                                             "privacy idle", "set Add", "privacy Add", "set idle",
                                             "privacy idle"}));
}

TEST(DeviceWorker, TicksRunWhileEnabledAndNeverBesideATask) {
  DeviceWorker worker;
  std::atomic<int> ticks{0};
  std::atomic<bool> inTask{false};
  std::atomic<bool> overlapped{false};
  worker.setTicker([&] {
    if (inTask) overlapped = true;
    ++ticks;
  });
  worker.setTicking(true, 1);
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (ticks < 5 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_GE(ticks.load(), 5);
  worker.post([&] {
    inTask = true;
    std::this_thread::sleep_for(20ms);
    inTask = false;
  });
  worker.waitIdle();
  worker.setTicking(false, 1);
  worker.waitIdle();
  const int stopped = ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks.load(), stopped);
  EXPECT_FALSE(overlapped);
}

TEST(DeviceWorker, ManualTicksRunOnlyWhenAskedAndOnlyWhileEnabled) {
  DeviceWorker worker;
  worker.setManualTicks(true);
  int ticks = 0;
  worker.setTicker([&] { ++ticks; });
  worker.setTicking(true, 1);
  std::this_thread::sleep_for(10ms);
  worker.waitIdle();
  EXPECT_EQ(ticks, 0);
  worker.tickNow();
  worker.tickNow();
  EXPECT_EQ(ticks, 2);
  worker.setTicking(false, 1);
  worker.tickNow();
  EXPECT_EQ(ticks, 2);
}

TEST(DeviceWorker, StoppingCancelsTheRunningOperationAndDropsWhatIsQueued) {
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> queuedRan{false};
  std::atomic<bool> started{false};
  {
    DeviceWorker worker;
    worker.startOperation("Upgrade", [&](OperationControl& control) {
      started = true;
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (!control.cancelRequested() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      sawCancel = control.cancelRequested();
    });
    while (!started) std::this_thread::yield();
    worker.post([&] { queuedRan = true; });
  }
  EXPECT_TRUE(sawCancel);
  EXPECT_FALSE(queuedRan);
}

}  // namespace
}  // namespace corvane::app
