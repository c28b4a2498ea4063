#include "upgrade/turbo_files_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "upgrade/firmware_upgrade_dialog.h"
#include "upgrade/turbo_upgrade.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

const FileFilter kConfigFilter{"Config File", "*.CFG", "cfg"};
const FileFilter kImageFilter{"Firmware File", "*.IMG", "bin"};

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QLineEdit* shownPath(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setMinimumWidth(320);
  return edit;
}

}  // namespace

TurboFilesDialog::TurboFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent)
    : QDialog(parent), upgrade_(upgrade) {
  setWindowTitle("Config & Image");
  configEdit_ = shownPath("configEdit", this);
  imageEdit_ = shownPath("imageEdit", this);
  configBrowse_ = button("Browse....", "configBrowse", this);
  imageBrowse_ = button("Browse....", "imageBrowse", this);
  okButton_ = button("OK", "okButton", this);
  okButton_->setDefault(true);
  cancelButton_ = button("Cancel", "cancelButton", this);

  auto* files = new QGridLayout;
  files->addWidget(new QLabel("Config", this), 0, 0);
  files->addWidget(configEdit_, 0, 1);
  files->addWidget(configBrowse_, 0, 2);
  files->addWidget(new QLabel("Image", this), 1, 0);
  files->addWidget(imageEdit_, 1, 1);
  files->addWidget(imageBrowse_, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addLayout(buttons);

  connect(configBrowse_, &QPushButton::clicked, this, &TurboFilesDialog::browseConfig);
  connect(imageBrowse_, &QPushButton::clicked, this, &TurboFilesDialog::browseImage);
  connect(okButton_, &QPushButton::clicked, this, &TurboFilesDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &TurboFilesDialog::reject);

  savedScan_ = upgrade_.environment().autoScan.setAutoScan(false);
}

void TurboFilesDialog::browseConfig() {
  if (auto path = upgrade_.environment().ui.openFileDialog(kConfigFilter)) {
    upgrade_.state().configFilePath = *path;
    configEdit_->setText(QString::fromStdString(*path));
  }
}

void TurboFilesDialog::browseImage() {
  if (auto path = upgrade_.environment().ui.openFileDialog(kImageFilter)) {
    upgrade_.state().imageFilePath = *path;
    imageEdit_->setText(QString::fromStdString(*path));
  }
}

void TurboFilesDialog::accept() {
  const UpgradeEnvironment& env = upgrade_.environment();
  // The user-interface thread never waits for the lock.
  std::unique_lock lock(env.deviceLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    env.ui.messageBox(kTextBusy, kCaptionAttention, MessageIcon::Warning);
    return;
  }
  env.ui.setBusyCursor(true);
  TurboUpgrade turbo(upgrade_.services(), env.device);
  const int result = turbo.upgradeTurboLocalDevice(upgrade_.state().imageFilePath, upgrade_.state().configFilePath);
  env.ui.setBusyCursor(false);
  lock.unlock();
  upgrade_.finishUpgrade(savedScan_, result ? UpgradeOutcome::Succeeded : UpgradeOutcome::Failed);
  done(0);
}

void TurboFilesDialog::reject() {
  upgrade_.environment().autoScan.setAutoScan(savedScan_);
  done(0);
}

}  // namespace corvane::upgrade
