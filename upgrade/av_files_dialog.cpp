// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/av_files_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "upgrade/firmware_upgrade_dialog.h"
#include "ui/translation.h"
#include "platform/translatable.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

const FileFilter kPibFilter{CORVANE_TEXT("PIB File"), "*.PIB", "pib"};
const FileFilter kNvmFilter{CORVANE_TEXT("Firmware File"), "*.NVM", "nvm"};

}  // namespace

AvFilesDialog::AvFilesDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent)
    : FilePairDialog(tr("Enter PIB & NVM files"),
                     {tr("&PIB file:"), tr("&Browse..."), tr("the parameter block (PIB) file"), "pibEdit", "pibBrowse"},
                     {tr("&NVM file:"), tr("B&rowse..."), tr("the firmware (NVM) file"), "nvmEdit", "nvmBrowse"}, false,
                     parent),
      upgrade_(upgrade) {
  instruction_ = new QLabel(ui::translatedText(kTextAvInstruction), this);
  instruction_->setObjectName("instruction");
  // The palette's link colour: blue on a light palette, still readable on a dark one.
  QPalette blue = instruction_->palette();
  blue.setColor(QPalette::WindowText, blue.color(QPalette::Link));
  instruction_->setPalette(blue);
  instruction_->setAutoFillBackground(false);  // transparent: the dialog shows through
  // Position 0 puts the instruction above what the base class has already laid out.
  mainLayout()->insertWidget(0, instruction_);

  UserInterface& ui = upgrade_.environment().ui;
  UpgradeState& state = upgrade_.state();
  // The handlers keep references to the interface and state reached through upgrade_, so that
  // object must outlive this dialog. Having this dialog as context ends the connections with it.
  connect(pibBrowse(), &QPushButton::clicked, this, [&ui, &state, this] {
    browse(ui, kPibFilter, state.pibFilePath, pibEdit());
  });
  connect(nvmBrowse(), &QPushButton::clicked, this, [&ui, &state, this] {
    browse(ui, kNvmFilter, state.nvmFilePath, nvmEdit());
  });
  // Keeps the setting that was in force before the pause. Each way out must pass it on: reject
  // restores it, accept hands it to runAvUpgrade.
  savedScan_ = upgrade_.environment().autoScan.setAutoScan(false);
}

void AvFilesDialog::accept() {
  UserInterface& ui = upgrade_.environment().ui;
  UpgradeState& state = upgrade_.state();
  state.pibFilePath = pibEdit()->text().toStdString();
  // The firmware path is taken over only once a PIB path is present; with an empty PIB field the
  // state keeps its earlier firmware path. Either path being empty stops the upgrade below.
  if (!state.pibFilePath.empty()) state.nvmFilePath = nvmEdit()->text().toStdString();
  if (state.pibFilePath.empty() || state.nvmFilePath.empty()) {
    ui.messageBox(kTextSelectFiles, kCaptionStop, MessageIcon::Error);
    return;
  }
  // Any answer but OK returns to the open dialog. The paths stay in the state, and scanning stays
  // paused because the dialog has not ended.
  if (ui.messageBox(kTextAvQuestion, kCaptionLocalDeviceType, MessageIcon::Information,
                    MessageButtons::OkCancel) != MessageAnswer::Ok)
    return;
  const AvUpgradeRequest request{state.nvmFilePath, state.pibFilePath, state.commitAfterUpgrade};
  upgrade_.runAvUpgrade(this, request, savedScan_);
  // Closes through done and not reject, which would switch scanning back to its saved setting
  // after the upgrade has been handed over.
  done(0);
}

void AvFilesDialog::reject() {
  upgrade_.environment().autoScan.setAutoScan(savedScan_);
  done(0);
}

}  // namespace corvane::upgrade
