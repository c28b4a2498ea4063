#pragma once
// "Config & Image": the MAC image and configuration files of a Turbo
// upgrade, which OK runs on this thread. The edits only show what Browse
// chose; OK uses the kept paths, also those of an earlier opening. Pauses
// automatic scanning while it is open.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace corvane::upgrade {

class FirmwareUpgradeDialogs;

class TurboFilesDialog final : public QDialog {
  Q_OBJECT
 public:
  TurboFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent = nullptr);

  QLineEdit* configEdit() const { return configEdit_; }
  QLineEdit* imageEdit() const { return imageEdit_; }
  QPushButton* configBrowse() const { return configBrowse_; }
  QPushButton* imageBrowse() const { return imageBrowse_; }
  QPushButton* okButton() const { return okButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

  void accept() override;
  void reject() override;

 private:
  void browseConfig();
  void browseImage();

  FirmwareUpgradeDialogs& upgrade_;
  bool savedScan_ = false;
  QLineEdit* configEdit_ = nullptr;
  QLineEdit* imageEdit_ = nullptr;
  QPushButton* configBrowse_ = nullptr;
  QPushButton* imageBrowse_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace corvane::upgrade
