// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The private-network parts of the GUI for one run of the main window: the
// device stack's key setting, the password workflow over it, the Privacy
// page's factory and the Main page's two dialog hooks, and the runner of
// their operations on the core's device worker.
#include <functional>

#include "app/main_window.h"
#include "app/session.h"
#include "security/device_password.h"
#include "security/key_setting.h"
#include "security/password_dialog.h"
#include "ui/device_core.h"
#include "ui/operation_runner.h"

namespace corvane::ui {
class MainPage;
}

namespace corvane::security {

class MembershipGui {
 public:
  MembershipGui(app::Session& session, ui::DeviceCore& core);
  // An operation still running is halted (its waits end) and waited for.
  ~MembershipGui();
  MembershipGui(const MembershipGui&) = delete;
  MembershipGui& operator=(const MembershipGui&) = delete;

  // The Privacy page; `networkChangeRefresh` is the Main page's.
  // `snapshot`: the Main page's latest one, which the page reads.
  app::PageFactory privacyPageFactory(std::function<void()> networkChangeRefresh,
                                      std::function<std::shared_ptr<const discovery::ScanSnapshot>()> snapshot = {});
  // MainPageHooks::openPasswordDialog and openAddDeviceDialog.
  void openPasswordDialog(ui::MainPage& page);
  void openAddDeviceDialog(ui::MainPage& page);

  KeySetting& keys() { return keys_; }
  PasswordWorkflow& workflow() { return workflow_; }
  ui::OperationRunner& runner() { return runner_; }

 private:
  DeviceDialogServices dialogServices(ui::MainPage& page);

  app::Session& session_;
  ui::DeviceCore& core_;
  KeySetting& keys_;  // the device stack's
  PasswordWorkflow workflow_;
  // Last: it waits for a running operation, which uses the members above.
  ui::OperationRunner runner_;
};

}  // namespace corvane::security
