// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/device_stack.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "app/session.h"
#include "discovery/record_new_devices.h"
#include "discovery/remote_table.h"

namespace corvane::app {

std::string databasePath(const std::string& workingFolder, std::string_view programTitle) {
  return (std::filesystem::path(workingFolder) / store::databaseFileName(programTitle)).string();
}

std::string vendorTablePath(const std::string& workingFolder) {
  return (std::filesystem::path(workingFolder) / store::kVendorTableFileName).string();
}

struct DeviceStack::Owned {
  Owned(link::CaptureBackend& backend, Clock& clock) : link(backend, clock) {}
  link::Link link;
  link::DeviceLock lock;
  AutoScanSwitch autoScan;
};

namespace {

DeviceStackSetup sessionSetup(const Session& session) {
  DeviceStackSetup setup;
  setup.workingFolder = session.folders().workingFolder;
  setup.preferences = session.preferences();
  return setup;
}

std::string parameterLogOf(const DeviceStackSetup& setup) {
  return setup.workingFolder ? security::parameterLogPath(*setup.workingFolder, setup.preferences.programTitle)
                             : std::string();
}

}  // namespace

DeviceStack::DeviceStack(Session& session) : DeviceStack(nullptr, &session, session.ui(), sessionSetup(session)) {}

DeviceStack::DeviceStack(link::CaptureBackend& backend, Clock& clock, UserInterface& ui, DeviceStackSetup setup)
    : DeviceStack(std::make_unique<Owned>(backend, clock), nullptr, ui, std::move(setup)) {}

DeviceStack::DeviceStack(std::unique_ptr<Owned> owned, Session* session, UserInterface& userInterface,
                         DeviceStackSetup stackSetup)
    : owned_(std::move(owned)),
      setup(std::move(stackSetup)),
      link(session ? session->link() : owned_->link),
      lock(session ? session->deviceLock() : owned_->lock),
      autoScan(session ? session->autoScan() : owned_->autoScan),
      ui(userInterface),
      database(setup.workingFolder ? databasePath(*setup.workingFolder, setup.preferences.programTitle)
                                   : std::string(),
               ui),
      layer(link),
      discovery(link, layer, database, lock),
      keys(link, lock, layer, discovery,
           security::KeySettingServices{[this](bool on) { return autoScan.setAutoScan(on); },
                                        parameterLogOf(setup)}) {
  auto& services = discovery.services;
  services.tickMayRun = [this] { return autoScan.tickMayRun(); };
  services.clearForceScan = [this] { autoScan.clearForceScan(); };
  services.setAutoScan = [this](bool on) { autoScan.setAutoScan(on); };
  if (const std::string logPath = parameterLogOf(setup); !logPath.empty())
    services.appendParameterLog = [logPath](int kind, std::span<const std::uint8_t> image) {
      security::appendParameterLog(logPath, kind, image);
    };
  if (setup.workingFolder) {
    discovery.settings.diagnosticsLevel = setup.preferences.diagnosticsLevel;
    discovery.settings.workingFolder = *setup.workingFolder;
  }
  discovery.settings.firstListAtOnce = setup.firstListAtOnce;

  // The fresh start of a missing database detects the local devices.
  database.detection.openAllCards = [this] { link.openAllCards(); };
  database.detection.detectAvLocalDevices = [this] { return discovery.detectAvLocalDevices(); };
  database.detection.detectTurboLocalDevices = [this] { return discovery.detectTurboLocalDevices(); };
}

DeviceStack::~DeviceStack() = default;

std::string DeviceStack::loadVendorTable() {
  if (!setup.workingFolder) return {};
  std::string problem;
  vendors.loadVendorTable(vendorTablePath(*setup.workingFolder), &problem);
  return problem;
}

void DeviceStack::loadDatabase() {
  if (!setup.workingFolder) return;
  database.loadDatabase(discovery.currentCardRef(), discovery.cards());
  for (discovery::CardNetwork& card : discovery.cards()) discovery::clearRemotePresence(card);
}

store::SaveResult DeviceStack::saveDatabase() {
  if (!setup.workingFolder) return store::SaveResult::Failed;
  return database.saveDatabase(discovery.currentCard(), discovery.cards());
}

bool DeviceStack::startScanEngine(bool autoScanOn) {
  // The preferences keep the period within 1 to 100 ticks; the clamp only keeps the cast sound.
  const auto period = static_cast<std::uint16_t>(
      std::clamp<std::int32_t>(setup.preferences.scanPeriod, 1, std::numeric_limits<std::uint16_t>::max()));
  return discovery.startScanEngine(period, kMissesTillDrop, autoScanOn);
}

void DeviceStack::selectCard(int card) {
  discovery.setCurrentCard(card);
  discovery.setCurrentIsTurbo(discovery.localDevice(card).deviceType == discovery::kTypeTurbo);
}

int DeviceStack::firstCardWithLocalDevice(std::optional<std::int32_t> deviceType) const {
  for (int card = 0; card < link.adapterCount() && card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = discovery.localDevice(card);
    if (local.present && (!deviceType || local.deviceType == *deviceType)) return card;
  }
  return -1;
}

void DeviceStack::recordSeenDevices() {
  discovery::recordNewDevices(database, discovery.currentNetwork(), discovery.unansweredStations());
}

}  // namespace corvane::app
