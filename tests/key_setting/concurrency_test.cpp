// SPDX-License-Identifier: GPL-3.0-or-later
// "Set All Devices" as an operation on the device worker while this thread,
// as the user-interface thread does, runs scan timer ticks and user commands. The
// worker is held inside one of its waits (the device lock taken) so that the
// refusal is certain; then both run freely. Meant to pass under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/device_worker.h"
#include "membership_bench.h"
#include "security/user_command.h"

namespace corvane::security::testing {
namespace {

// A ManualClock whose sleeps block every thread but the one that closed the
// gate, until it opens again.
class GatedClock final : public Clock {
 public:
  std::uint64_t nowMs() override { return inner_.nowMs(); }
  void sleepMs(unsigned ms) override {
    {
      std::unique_lock hold(mutex_);
      if (!open_ && std::this_thread::get_id() != owner_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return open_; });
      }
    }
    inner_.sleepMs(ms);
  }
  bool jumps() const override { return true; }
  void close() {
    std::lock_guard hold(mutex_);
    open_ = false;
    held_ = false;
    owner_ = std::this_thread::get_id();
  }
  // Waits until another thread is held in a sleep.
  void awaitHeld() {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [this] { return held_; });
  }
  void open() {
    std::lock_guard hold(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  ManualClock inner_;
  std::mutex mutex_;  // guards open_, held_ and owner_
  std::condition_variable changed_;
  bool open_ = true;
  bool held_ = false;
  std::thread::id owner_;
};

struct GatedScenarioParts {
  explicit GatedScenarioParts(const std::string& name) {
    std::string error;
    network = sim::makeSimulatedNetwork(name, clock, error);
    if (!network) ADD_FAILURE() << error;
  }
  GatedClock clock;
  std::unique_ptr<sim::SimulatedNetwork> network;
};

class GatedScenarioBench : public GatedScenarioParts, public discovery::testing::DiscoveryRig {
 public:
  explicit GatedScenarioBench(const std::string& name)
      : GatedScenarioParts(name), DiscoveryRig(*network, clock) {}
  sim::Scenario& scenario() { return network->scenario(); }
};

const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};

TEST(SetAllDevicesConcurrency, ScanTicksAndUserCommandsWaitTheirTurn) {
  MembershipBench<GatedScenarioBench> bench{"home-av"};
  bench.scan();
  for (const auto& info : bench.scenario().deviceInfo())
    if (info.mac != kLocal) bench.givePassword(info.mac, info.password);
  bench.ui.clear();
  storeCardNetworkName(bench.discovery, "Corvane Loft");

  std::mutex outcomeMutex;  // guards outcome
  AllDevicesOutcome outcome;
  bench.clock.close();
  app::DeviceWorker worker;
  auto setAll = [&bench, &outcomeMutex, &outcome](app::OperationControl& control) {
    std::vector<DeviceKeyJob> jobs;
    {
      std::lock_guard hold(bench.lock);
      jobs = collectDeviceJobs(bench.database);
    }
    setAllDevices(bench.ui, bench.keys, std::move(jobs), "Corvane Loft",
                  [&](const AllDevicesOutcome& o) {
                    std::lock_guard hold(outcomeMutex);
                    outcome = o;
                  },
                  &control);
  };
  const auto running = worker.startOperation("Set All Devices", setAll);
  ASSERT_NE(running, nullptr);
  bench.clock.awaitHeld();

  // The worker holds the lock inside a wait: a tick does nothing, even a forced one.
  EXPECT_EQ(worker.startOperation("Set All Devices", setAll), nullptr) << "one run at a time";
  bench.autoScan.raiseForceScan();
  const std::size_t sent = bench.network->wire().sentFrames("sim0").size();
  const int ticks = bench.discovery.tickCount();
  bench.discovery.scanTimerTick();
  EXPECT_EQ(bench.discovery.tickCount(), ticks);
  EXPECT_EQ(bench.network->wire().sentFrames("sim0").size(), sent);
  // The user presses Scan.
  EXPECT_FALSE(tryStartUserCommand(bench.lock, bench.ui).owns_lock());
  auto messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Another operation is in progress. Please wait until it has finished.");
  EXPECT_EQ(messages[0].caption, "Attention!");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);

  bench.clock.open();
  int refused = 0;
  while (!running->finished()) {
    bench.discovery.scanTimerTick();
    if (!tryStartUserCommand(bench.lock, bench.ui).owns_lock()) ++refused;
    std::this_thread::yield();
  }
  worker.waitIdle();
  bench.autoScan.clearForceScan();

  const KeyBlock newKey = deriveNetworkMembershipKey("Corvane Loft");
  for (const auto& info : bench.scenario().deviceInfo())
    EXPECT_EQ(bench.scenario().avDevice(info.mac)->nmk(), newKey) << formatMac(info.mac);
  {
    std::lock_guard hold(outcomeMutex);
    EXPECT_EQ(outcome.succeeded, outcome.records);
    EXPECT_EQ(outcome.joined.size(), 3u);
  }
  messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 2u + static_cast<std::size_t>(refused));
  EXPECT_EQ(messages.back().text, "All Devices are successfully added to the network.");

  // The scan takes over again and finds every station on the new network.
  bench.refreshCycles(1);
  EXPECT_EQ(bench.cardNetworkName(), "Corvane Loft");
  int present = 0;
  for (const auto& slot : bench.discovery.currentNetwork().remotes) present += slot.present;
  EXPECT_EQ(present, 3);
}

}  // namespace
}  // namespace corvane::security::testing
