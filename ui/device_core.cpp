// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/device_core.h"

#include <filesystem>

namespace corvane::ui {

// Builds the device layers for a session and then connects them with callbacks: discovery asks the
// session's switch whether it may scan, and the database asks discovery for local devices.
std::string databasePath(const app::Session& session) {
  const std::filesystem::path folder = session.folders().workingFolder;
  return (folder / store::databaseFileName(session.preferences().programTitle)).string();
}

// Members are built in the order the class declares them, so discovery, which is given layer and
// database, must stay declared after both.
DeviceCore::DeviceCore(app::Session& s)
    : session(s),
      database(databasePath(s), s.ui()),
      layer(s.link()),
      discovery(s.link(), layer, database, s.deviceLock()) {
  app::AutoScanSwitch& autoScan = session.autoScan();
  auto& services = discovery.services;
  services.tickMayRun = [&autoScan] { return autoScan.tickMayRun(); };
  services.clearForceScan = [&autoScan] { autoScan.clearForceScan(); };
  services.setAutoScan = [&autoScan](bool on) { autoScan.setAutoScan(on); };
  discovery.settings.diagnosticsLevel = session.preferences().diagnosticsLevel;
  discovery.settings.workingFolder = session.folders().workingFolder;

  // The fresh start of a missing database detects the local devices.
  database.detection.openAllCards = [this] { session.link().openAllCards(); };
  // The lambdas capture this, so they rely on the class not being copyable.
  database.detection.detectAvLocalDevices = [this] { return discovery.detectAvLocalDevices(); };
  database.detection.detectTurboLocalDevices = [this] { return discovery.detectTurboLocalDevices(); };

  shared.autoScan = session.preferences().autoScan;
}

}  // namespace corvane::ui
