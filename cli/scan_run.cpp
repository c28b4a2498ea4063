// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/scan_run.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "discovery/record_new_devices.h"
#include "discovery/remote_table.h"

namespace corvane::cli {

namespace {

constexpr int kMissesTillDrop = 3;          // as the Main page starts the engine
constexpr int kTickLimitPerCycle = 100000;  // a cycle that never ends is a fault, not a wait

}  // namespace

ScanRun::ScanRun(CliContext& context, const store::Preferences& preferences)
    : context_(context),
      preferences_(preferences),
      link_(context.backend(), context.clock()),
      layer_(link_),
      database_(databasePath(context, preferences), ui_),
      discovery_(link_, layer_, database_, lock_) {
  std::string problem;
  vendors_.loadVendorTable((context.workdir() / store::kVendorTableFileName).string(), &problem);
  if (!problem.empty()) context.error(problem);
  discovery_.settings.diagnosticsLevel = preferences.diagnosticsLevel;
  discovery_.settings.workingFolder = context.workdir().string();
  database_.detection.openAllCards = [this] { link_.openAllCards(); };
  database_.detection.detectAvLocalDevices = [this] { return discovery_.detectAvLocalDevices(); };
  database_.detection.detectTurboLocalDevices = [this] { return discovery_.detectTurboLocalDevices(); };
  // The Main page's refresh, database half: every device seen gets a record.
  discovery_.services.refreshDeviceViews = [this](int phase) {
    if (phase == discovery::kFullStepPhase) ++fullSteps_;
    discovery::recordNewDevices(database_, discovery_.currentNetwork(), discovery_.unansweredStations());
  };
}

std::string ScanRun::databasePath(const CliContext& context, const store::Preferences& preferences) {
  return (context.workdir() / store::databaseFileName(preferences.programTitle)).string();
}

void ScanRun::loadDatabase() {
  database_.loadDatabase(discovery_.currentCardRef(), discovery_.cards());
  // Presence in the file is from the last run; this run finds its own.
  for (discovery::CardNetwork& card : discovery_.cards()) discovery::clearRemotePresence(card);
}

// The card becomes current, as the Main page's card selection makes it, and is scanned.
bool ScanRun::scanCard(int card, int cycles) {
  if (card != discovery_.currentCard()) {
    discovery_.setCurrentCard(card);
    discovery_.setCurrentIsTurbo(discovery_.localDevice(card).deviceType == discovery::kTypeTurbo);
    if (!discovery_.runFullScanStep()) return false;
    discovery_.startScanning();
  }
  runCycles(cycles);
  return true;
}

void ScanRun::runCycles(int cycles) {
  fullSteps_ = 0;
  for (int tick = 0; fullSteps_ < cycles && tick < kTickLimitPerCycle * cycles; ++tick) {
    discovery_.scanTimerTick();
    context_.clock().sleepMs(discovery_.timerIntervalMs());
  }
}

ScanRun::Result ScanRun::scan(int cycles) {
  std::lock_guard hold(lock_);
  if (!context_.openCards(link_)) return Result::CardsFailed;
  if (context_.captureNotPermitted()) return Result::NotPermitted;
  loadDatabase();
  const auto period = static_cast<std::uint16_t>(std::clamp<std::int32_t>(preferences_.scanPeriod, 1, UINT16_MAX));
  if (!discovery_.startScanEngine(period, kMissesTillDrop, true)) return Result::NoLocalDevice;
  std::vector<int> withDevice;
  for (int card = 0; card < link_.adapterCount(); ++card)
    if (discovery_.localDevice(card).present) withDevice.push_back(card);
  // The cards take turns cycle by cycle, so that no card's devices age out
  // while another card is scanned.
  const int rounds = std::max(cycles, 1);
  for (int round = 0; round < rounds; ++round)
    for (const int card : withDevice) scanCard(card, cycles == 0 ? 0 : 1);
  return Result::Scanned;
}

bool ScanRun::finish() {
  std::lock_guard hold(lock_);
  discovery_.stopScanning();
  if (database_.saveDatabase(discovery_.currentCard(), discovery_.cards()) != store::SaveResult::Failed) return true;
  context_.error("the device database " + database_.path() + " could not be written");
  return false;
}

}  // namespace corvane::cli
