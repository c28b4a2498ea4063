// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two device-password dialogs that the Main page opens: "Set Device
// Password" for the selected device (here) and "Add Device to Network"
// (add_device_dialog.h). Both pause automatic scanning while they are open,
// draw the device picture at (10, 70), and refuse OK with a message while
// another operation runs or holds the device lock. OK closes the dialog;
// the check or the add then runs on the device worker behind its progress
// dialog, with Cancel between two password forms (HomePlug 1.0 and Turbo).
#include <QDialog>
#include <QSize>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "discovery/scan_snapshot.h"
#include "link/device_lock.h"
#include "security/device_password.h"
#include "ui/operation_runner.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPaintEvent;

namespace corvane::security {

struct DeviceDialogServices {
  PasswordWorkflow* flow = nullptr;  // its key setting, database and user interface
  // What the dialogs read of the device layers: the Main page's latest
  // snapshot (the live tables are the worker's). Unset: a snapshot of the
  // live tables taken on the spot, for callers with no worker beside them.
  std::function<std::shared_ptr<const discovery::ScanSnapshot>()> snapshot;
  // Runs the dialogs' operations on the device worker.
  ui::OperationRunner* runner = nullptr;
  // An operation's outcome in words, for the status line; unset: nothing.
  std::function<void(const std::string& result)> tellResult;
  // Turns automatic scanning on or off and returns whether it was on.
  std::function<bool(bool on)> setAutoScan;
  // "Set Device Password": the record's stored password, for the selected
  // row's password column (the Main page masks it there), once checked.
  std::function<void(const std::string& storedPassword)> showStoredPassword;
  // "Add Device to Network": the Main page's device list operations.
  std::function<void()> clearDeviceList;
  std::function<void()> refreshDeviceList;
};

// The selected row of the remote device list, as it shows it.
struct SelectedDevice {
  std::string name;
  std::string macText;
};

// What both dialogs share: the scan pause, the picture, the help text.
class DeviceDialog : public QDialog {
  Q_OBJECT
 public:
  DeviceDialog(DeviceDialogServices services, const QString& title, QWidget* parent);
  // Restores automatic scanning once, whatever closes the dialog.
  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  QLineEdit* makePasswordEdit();
  // The form beside the picture, the help text, then OK and Cancel; OK runs `submit`.
  void layOut(QFormLayout* form, std::function<void()> submit);
  PasswordWorkflow& flow() { return *services_.flow; }
  // Before OK closes the dialog: the device lock, taken for what OK reads
  // first, or not owned after the busy box when another operation runs or
  // holds it. Never waits for it.
  // False after the refusal box while another operation runs.
  bool mayStart();
  // The Main page's latest snapshot; nullptr before its first.
  std::shared_ptr<const discovery::ScanSnapshot> latest() const;
  // The family of the current card's local device, as the latest snapshot has it.
  Family latestFamily() const;

  DeviceDialogServices services_;

 private:
  QString picture_;
  QSize pictureSize_;
  bool scanWasOn_ = false;
  bool scanRestored_ = false;
};

class PasswordDialog final : public DeviceDialog {
  Q_OBJECT
 public:
  // Opens the dialog modally for the selected device; without a selection,
  // or for a row with no record, says "Please select a device first" and
  // returns 0.
  static int run(DeviceDialogServices services, const std::optional<SelectedDevice>& selection,
                 QWidget* owner);

  // recordIndex: the 1-based index of the selected device's record.
  PasswordDialog(DeviceDialogServices services, const SelectedDevice& device, int recordIndex,
                 QWidget* parent = nullptr);

  // OK: closes, then stores the password and checks it (HomePlug 1.0 and
  // Turbo) on the device worker.
  void submit();

  QLabel* deviceField() const { return deviceField_; }
  QLineEdit* passwordEdit() const { return passwordEdit_; }

 private:
  int recordIndex_;
  std::string macText_;
  QLabel* deviceField_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
};

// The dialogs' operations: their progress dialogs' titles.
inline constexpr char kPasswordCheckOperation[] = CORVANE_TEXT("Set Device Password");
inline constexpr char kAddDeviceOperation[] = CORVANE_TEXT("Add Device to Network");

}  // namespace corvane::security
