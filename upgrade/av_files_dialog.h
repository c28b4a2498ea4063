#pragma once
// "Enter PIB & NVM files": the parameter block and firmware files of an AV
// upgrade, the question that confirms them, and the start of the worker.
// Pauses automatic scanning while it is open.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane::upgrade {

class FirmwareUpgradeDialogs;

class AvFilesDialog final : public QDialog {
  Q_OBJECT
 public:
  AvFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent = nullptr);

  QLabel* instruction() const { return instruction_; }
  QLineEdit* pibEdit() const { return pibEdit_; }
  QLineEdit* nvmEdit() const { return nvmEdit_; }
  QPushButton* pibBrowse() const { return pibBrowse_; }
  QPushButton* nvmBrowse() const { return nvmBrowse_; }
  QPushButton* okButton() const { return okButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

  // OK: checks the paths, asks, and runs the upgrade.
  void accept() override;
  // Cancel, Escape or the close box: scanning handed back.
  void reject() override;

 private:
  void browsePib();
  void browseNvm();

  FirmwareUpgradeDialogs& upgrade_;
  bool savedScan_ = false;
  QLabel* instruction_ = nullptr;
  QLineEdit* pibEdit_ = nullptr;
  QLineEdit* nvmEdit_ = nullptr;
  QPushButton* pibBrowse_ = nullptr;
  QPushButton* nvmBrowse_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace corvane::upgrade
