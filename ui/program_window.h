// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of one run with every page plugged in, as the program
// shows it: the device layers, the diagnostics, the upgrade and membership
// workflows, and the page factories over them. The scan engine ticks on the
// device worker; `timerChanged` also hears when the engine starts or stops.
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app/session.h"
#include "diagnostics/diagnostics.h"
#include "security/membership_gui.h"
#include "ui/device_core.h"
#include "ui/main_page.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/firmware_upgrade_dialog.h"

namespace corvane::ui {

class ProgramWindow {
 public:
  using TimerChanged = std::function<void(bool running, unsigned intervalMs)>;
  // The session must be connected.
  ProgramWindow(app::Session& session, TimerChanged timerChanged = {});
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  app::MainWindow& window() { return *window_; }
  DeviceCore& core() { return core_; }
  upgrade::FirmwareUpgradeDialogs& upgrades() { return upgrades_; }
  MainPage* mainPage() const { return mainPage_; }
  security::MembershipGui& membership() { return membership_; }

 private:
  diagnostics::DiagnosticsServices diagnosticsServices();
  MainPageHooks mainPageHooks();
  void openLinkPage(const Mac& station);
  app::PageFactories pageFactories();

  app::Session& session_;
  DeviceCore core_;
  diagnostics::Diagnostics diagnostics_;
  upgrade::DiscoveryLocalDevice localDevice_;
  upgrade::FirmwareUpgradeDialogs upgrades_;
  security::MembershipGui membership_;
  MainPage* mainPage_ = nullptr;  // set when the Main page is made
  // What the Diagnostics page's report was last built from.
  std::shared_ptr<const discovery::ScanSnapshot> reported_;
  discovery::CardNetworks reportedCards_{};
  std::unique_ptr<app::MainWindow> window_;  // last: its pages use everything above
};

}  // namespace corvane::ui
