// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Upgrading Local Device": shown while the AV worker runs. Its texts never
// change. Cancel asks first; confirmed, it stops the worker where it stands
// and closes.
#include <QDialog>

class QPushButton;

namespace corvane::upgrade {

class FirmwareUpgradeDialogs;

class AvProgressDialog final : public QDialog {
  Q_OBJECT
 public:
  AvProgressDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return cancelButton_; }
  // The worker is done with the dialog: closes without asking.
  void closeQuietly() { QDialog::done(0); }
  // Cancel, Escape or the close box.
  void reject() override;

 private:
  FirmwareUpgradeDialogs& upgrade_;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace corvane::upgrade
