// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Upgrading Local Device": shown while an upgrade runs on the device worker
// (AV and Turbo alike). Its two lines never change; a third names the step
// the upgrade is on. Cancel asks first; confirmed, it stops the upgrade where
// it stands and closes. Where stopping is not safe, Cancel is disabled and
// Escape and the close box do nothing.
#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane::upgrade {

class FirmwareUpgradeDialogs;

class AvProgressDialog final : public QDialog {
  Q_OBJECT
 public:
  AvProgressDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent = nullptr);

  QPushButton* cancelButton() const { return cancelButton_; }
  QLabel* stepLabel() const { return step_; }
  void showStep(const QString& text);
  void setCancelAllowed(bool allowed);
  // The worker is done with the dialog: closes without asking.
  void closeQuietly() { QDialog::done(0); }
  // Cancel, Escape or the close box.
  void reject() override;

 private:
  FirmwareUpgradeDialogs& upgrade_;
  QPushButton* cancelButton_ = nullptr;
  QLabel* step_ = nullptr;
  bool cancelAllowed_ = true;
};

}  // namespace corvane::upgrade
