#include "upgrade/av_files_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "upgrade/firmware_upgrade_dialog.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

const FileFilter kPibFilter{"PIB File", "*.PIB", "pib"};
const FileFilter kNvmFilter{"Firmware File", "*.NVM", "nvm"};

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* pathEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(360);
  return edit;
}

}  // namespace

AvFilesDialog::AvFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent)
    : QDialog(parent), upgrade_(upgrade) {
  setWindowTitle("Enter PIB & NVM files");
  instruction_ = new QLabel(kTextAvInstruction, this);
  instruction_->setObjectName("instruction");
  QPalette blue = instruction_->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  instruction_->setPalette(blue);
  instruction_->setAutoFillBackground(false);  // transparent: the dialog shows through

  pibEdit_ = pathEdit("pibEdit", this);
  nvmEdit_ = pathEdit("nvmEdit", this);
  pibBrowse_ = button("Browse...", "pibBrowse", this);
  nvmBrowse_ = button("Browse...", "nvmBrowse", this);
  okButton_ = button("OK", "okButton", this);
  okButton_->setDefault(true);
  cancelButton_ = button("Cancel", "cancelButton", this);

  auto* files = new QGridLayout;
  files->addWidget(new QLabel("PIB", this), 0, 0);
  files->addWidget(pibEdit_, 0, 1);
  files->addWidget(pibBrowse_, 0, 2);
  files->addWidget(new QLabel("NVM", this), 1, 0);
  files->addWidget(nvmEdit_, 1, 1);
  files->addWidget(nvmBrowse_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(instruction_);
  layout->addLayout(files);
  layout->addLayout(buttons);

  connect(pibBrowse_, &QPushButton::clicked, this, &AvFilesDialog::browsePib);
  connect(nvmBrowse_, &QPushButton::clicked, this, &AvFilesDialog::browseNvm);
  connect(okButton_, &QPushButton::clicked, this, &AvFilesDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &AvFilesDialog::reject);

  savedScan_ = upgrade_.environment().autoScan.setAutoScan(false);
}

void AvFilesDialog::browsePib() {
  if (auto path = upgrade_.environment().ui.openFileDialog(kPibFilter)) {
    upgrade_.state().pibFilePath = *path;
    pibEdit_->setText(QString::fromStdString(*path));
  }
}

void AvFilesDialog::browseNvm() {
  if (auto path = upgrade_.environment().ui.openFileDialog(kNvmFilter)) {
    upgrade_.state().nvmFilePath = *path;
    nvmEdit_->setText(QString::fromStdString(*path));
  }
}

void AvFilesDialog::accept() {
  UserInterface& ui = upgrade_.environment().ui;
  UpgradeState& state = upgrade_.state();
  state.pibFilePath = pibEdit_->text().toStdString();
  if (!state.pibFilePath.empty()) state.nvmFilePath = nvmEdit_->text().toStdString();
  if (state.pibFilePath.empty() || state.nvmFilePath.empty()) {
    ui.messageBox(kTextSelectFiles, kCaptionStop, MessageIcon::Error);
    return;
  }
  if (ui.messageBox(kTextAvQuestion, kCaptionLocalDeviceType, MessageIcon::Information,
                    MessageButtons::OkCancel) != MessageAnswer::Ok)
    return;
  const AvUpgradeRequest request{state.nvmFilePath, state.pibFilePath, state.commitAfterUpgrade};
  upgrade_.runAvUpgrade(this, request, savedScan_);
  done(0);
}

void AvFilesDialog::reject() {
  upgrade_.environment().autoScan.setAutoScan(savedScan_);
  done(0);
}

}  // namespace corvane::upgrade
