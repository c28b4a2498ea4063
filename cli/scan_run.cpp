// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/scan_run.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvane::cli {

namespace {

constexpr int kTickLimitPerCycle = 100000;  // a cycle that never ends is a fault, not a wait

}  // namespace

ScanRun::ScanRun(CliContext& context, const store::Preferences& preferences)
    : context_(context),
      preferences_(preferences),
      stack_(context.backend(), context.clock(), ui_, {context.workdir().string(), preferences}) {
  if (const std::string problem = stack_.loadVendorTable(); !problem.empty()) context.error(problem);
  // The Main page's refresh, database half: every device seen gets a record.
  stack_.discovery.services.refreshDeviceViews = [this](int phase) {
    if (phase == discovery::kFullStepPhase) ++fullSteps_;
    stack_.recordSeenDevices();
  };
}

// The card becomes current, as the Main page's card selection makes it, and is scanned.
bool ScanRun::scanCard(int card, int cycles) {
  discovery::Discovery& d = stack_.discovery;
  if (card != d.currentCard()) {
    stack_.selectCard(card);
    if (!d.runFullScanStep()) return false;
    d.startScanning();
  }
  runCycles(cycles);
  return true;
}

void ScanRun::runCycles(int cycles) {
  discovery::Discovery& d = stack_.discovery;
  fullSteps_ = 0;
  for (int tick = 0; fullSteps_ < cycles && tick < kTickLimitPerCycle * cycles; ++tick) {
    d.scanTimerTick();
    context_.clock().sleepMs(d.timerIntervalMs());
  }
}

ScanRun::Result ScanRun::scan(int cycles) {
  return stack_.call([&] { return scanOnWorker(cycles); });
}

ScanRun::Result ScanRun::scanOnWorker(int cycles) {
  std::lock_guard hold(stack_.lock);
  if (!context_.openCards(stack_.link)) return Result::CardsFailed;
  if (context_.captureNotPermitted()) return Result::NotPermitted;
  stack_.loadDatabase();
  if (!stack_.startScanEngine(true)) return Result::NoLocalDevice;
  std::vector<int> withDevice;
  for (int card = 0; card < stack_.link.adapterCount(); ++card)
    if (stack_.discovery.localDevice(card).present) withDevice.push_back(card);
  // The cards take turns cycle by cycle, so that no card's devices age out
  // while another card is scanned.
  const int rounds = std::max(cycles, 1);
  for (int round = 0; round < rounds; ++round)
    for (const int card : withDevice) scanCard(card, cycles == 0 ? 0 : 1);
  return Result::Scanned;
}

bool ScanRun::finish() {
  return stack_.call([&] {
    std::lock_guard hold(stack_.lock);
    stack_.discovery.stopScanning();
    if (stack_.saveDatabase() != store::SaveResult::Failed) return true;
    context_.error("the device database " + stack_.database.path() + " could not be written");
    return false;
  });
}

}  // namespace corvane::cli
