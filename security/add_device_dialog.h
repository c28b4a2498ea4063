// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Add Device to Network": a name and a device password; the device that
// takes the password is put on the current network and recorded under the
// name (HomePlug AV: the next list refresh gives the name to the device).
#include "security/password_dialog.h"

namespace corvane::security {

class AddDeviceDialog final : public DeviceDialog {
  Q_OBJECT
 public:
  explicit AddDeviceDialog(DeviceDialogServices services, QWidget* parent = nullptr);

  // Opens the dialog modally; its result.
  static int run(DeviceDialogServices services, QWidget* owner);

  // OK: checks the entries, closes, then adds the device.
  void submit();
  // Whether the last submit added a device.
  bool added() const { return added_; }

  QLineEdit* nameEdit() const { return nameEdit_; }
  QLineEdit* passwordEdit() const { return passwordEdit_; }

 private:
  QLineEdit* nameEdit_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  bool added_ = false;
};

}  // namespace corvane::security
