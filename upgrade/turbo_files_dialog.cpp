// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/turbo_files_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "upgrade/firmware_upgrade_dialog.h"
#include "platform/translatable.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

// Lets the user pick the two files of a Turbo upgrade and starts it on OK. The Browse handlers put
// the chosen paths into the state reached through upgrade_, and accept() hands those paths to a
// TurboUpgrade while it holds the device lock. The value setAutoScan() returns at opening waits in
// savedScan_ until accept() or reject() passes it on.
const FileFilter kConfigFilter{CORVANE_TEXT("Config File"), "*.CFG", "cfg"};
const FileFilter kImageFilter{CORVANE_TEXT("Firmware File"), "*.IMG", "bin"};

}  // namespace

TurboFilesDialog::TurboFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent)
    : FilePairDialog(tr("Config & Image"),
                     {tr("Con&fig file:"), tr("&Browse..."), tr("the configuration file"), "configEdit",
                      "configBrowse"},
                     {tr("&Image file:"), tr("B&rowse..."), tr("the firmware image"), "imageEdit", "imageBrowse"}, true,
                     parent),
      upgrade_(upgrade) {
  UserInterface& ui = upgrade_.environment().ui;
  UpgradeState& state = upgrade_.state();
  // The lambdas capture the objects that ui and state refer to, not the constructor's local names,
  // so they stay usable after it returns.
  connect(configBrowse(), &QPushButton::clicked, this, [&ui, &state, this] {
    browse(ui, kConfigFilter, state.configFilePath, configEdit());
  });
  connect(imageBrowse(), &QPushButton::clicked, this, [&ui, &state, this] {
    browse(ui, kImageFilter, state.imageFilePath, imageEdit());
  });
  savedScan_ = upgrade_.environment().autoScan.setAutoScan(false);
}

void TurboFilesDialog::accept() {
  if (!upgrade_.cardsFree()) return;
  // Returns when the upgrade has ended; the progress dialog is shown meanwhile.
  upgrade_.runTurboUpgrade(this, savedScan_);
  done(0);
}

void TurboFilesDialog::reject() {
  upgrade_.environment().autoScan.setAutoScan(savedScan_);
  done(0);
}

}  // namespace corvane::upgrade
