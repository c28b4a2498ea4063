// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Enter PIB & NVM files": the parameter block and firmware files of an AV
// upgrade, the question that confirms them, and the start of the worker.
// Pauses automatic scanning while it is open.
#include "upgrade/file_pair_dialog.h"

class QLabel;

namespace corvane::upgrade {

class FirmwareUpgradeDialogs;

class AvFilesDialog final : public FilePairDialog {
  Q_OBJECT
 public:
  AvFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent = nullptr);

  QLabel* instruction() const { return instruction_; }
  QLineEdit* pibEdit() const { return firstEdit(); }
  QLineEdit* nvmEdit() const { return secondEdit(); }
  QPushButton* pibBrowse() const { return firstBrowse(); }
  QPushButton* nvmBrowse() const { return secondBrowse(); }

  // OK: checks the paths, asks, and runs the upgrade.
  void accept() override;
  // Cancel, Escape or the close box: scanning handed back.
  void reject() override;

 private:
  FirmwareUpgradeDialogs& upgrade_;
  bool savedScan_ = false;
  QLabel* instruction_ = nullptr;
};

}  // namespace corvane::upgrade
