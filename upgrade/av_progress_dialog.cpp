// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/av_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "upgrade/firmware_upgrade_dialog.h"
#include "ui/translation.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

AvProgressDialog::AvProgressDialog(FirmwareUpgradeDialogs& upgrade, QWidget* parent)
    : QDialog(parent), upgrade_(upgrade) {
  setWindowTitle(tr("Upgrading Local Device"));
  cancelButton_ = new QPushButton(tr("&Cancel"), this);
  cancelButton_->setToolTip(tr("Stop the upgrade (the adapter may need the upgrade again)"));
  cancelButton_->setObjectName("progressCancel");
  cancelButton_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancelButton_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ui::translatedText(kTextUpgrading), this));
  layout->addWidget(new QLabel(ui::translatedText(kTextPleaseWait), this));
  step_ = new QLabel(this);
  step_->setObjectName("progressStep");
  layout->addWidget(step_);
  layout->addLayout(buttons);
  connect(cancelButton_, &QPushButton::clicked, this, &AvProgressDialog::reject);
}

void AvProgressDialog::showStep(const QString& text) { step_->setText(text); }

void AvProgressDialog::setCancelAllowed(bool allowed) {
  cancelAllowed_ = allowed;
  cancelButton_->setEnabled(allowed);
}

void AvProgressDialog::reject() {
  if (!cancelAllowed_) return;  // the upgrade runs to its end
  const MessageAnswer answer = upgrade_.environment().ui.messageBox(kTextCancelWarning, kCaptionWarning,
                                                                    MessageIcon::Information, MessageButtons::OkCancel);
  if (answer != MessageAnswer::Ok) return;  // the upgrade simply goes on
  if (!cancelAllowed_) return;              // it began writing while the question was up
  upgrade_.stopWorker();
  QDialog::done(0);
}

}  // namespace corvane::upgrade
