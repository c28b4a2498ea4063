// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Config & Image": the MAC image and configuration files of a Turbo
// upgrade, which OK runs on the device worker beside the progress dialog. The edits only show what Browse
// chose; OK uses the kept paths, also those of an earlier opening. Pauses
// automatic scanning while it is open.
#include "upgrade/file_pair_dialog.h"

namespace corvane::upgrade {

class FirmwareUpgradeDialogs;

class TurboFilesDialog final : public FilePairDialog {
  Q_OBJECT
 public:
  TurboFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent = nullptr);

  QLineEdit* configEdit() const { return firstEdit(); }
  QLineEdit* imageEdit() const { return secondEdit(); }
  QPushButton* configBrowse() const { return firstBrowse(); }
  QPushButton* imageBrowse() const { return secondBrowse(); }

  void accept() override;
  void reject() override;

 private:
  FirmwareUpgradeDialogs& upgrade_;
  bool savedScan_ = false;
};

}  // namespace corvane::upgrade
