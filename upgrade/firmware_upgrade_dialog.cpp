// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/firmware_upgrade_dialog.h"

#include <QMetaObject>
#include <QWidget>
#include <mutex>
#include <system_error>

#include "upgrade/av_files_dialog.h"
#include "upgrade/av_progress_dialog.h"
#include "upgrade/turbo_files_dialog.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

// Runs the upgrade action on the user-interface thread and the AV transfer on one worker thread.
// The device family picks the dialog, and for AV a probe comes first. runAvUpgrade starts the
// worker and stays in the progress dialog, while the worker reaches the dialogs only through calls
// queued to this object. The last of these joins the thread and hands scanning back. Until that
// join worker_ stays joinable, which is what marks an upgrade as running.
FirmwareUpgradeDialogs::FirmwareUpgradeDialogs(UpgradeEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

FirmwareUpgradeDialogs::~FirmwareUpgradeDialogs() {
  // Set before the join, so that the worker can end early; destroying a joinable std::thread would
  // terminate the program.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

UpgradeServices FirmwareUpgradeDialogs::services() {
  UpgradeServices s(environment_.layer, environment_.deviceLock, environment_.ui, environment_.workingFolder);
  s.progress = environment_.progress;
  s.dateText = environment_.dateText;
  // Every copy of the services points at this one flag, so none may outlive this object.
  s.stop = &stop_;
  return s;
}

void FirmwareUpgradeDialogs::upgradeFirmware(QWidget* owner) {
  switch (environment_.device.currentFamily()) {
    case LocalFamily::Turbo: openTurboDialog(owner); return;
    case LocalFamily::Av:
      if (!cardsFree()) return;
      // A failed probe only informs: the file dialog still opens, with commitAfterUpgrade as it
      // stood.
      if (!readAvConfigBlock())
        environment_.ui.messageBox(kTextNoFirmwareType, kCaptionInformation, MessageIcon::Information);
      openAvDialog(owner);
      return;
    case LocalFamily::Hp1:
    case LocalFamily::None: break;
  }
  environment_.ui.messageBox(kTextNoCapability, kCaptionStop, MessageIcon::Information);
}

bool FirmwareUpgradeDialogs::cardsFree() {
  // An earlier worker may still wait for its device; the user-interface thread never waits for the lock.
  std::unique_lock lock(environment_.deviceLock, std::try_to_lock);
  // The lock is released on return, so true tells only that the cards were free at this moment.
  if (!workerRunning() && lock.owns_lock()) return true;
  environment_.ui.messageBox(kTextBusy, kCaptionAttention, MessageIcon::Warning);
  return false;
}

void FirmwareUpgradeDialogs::openTurboDialog(QWidget* owner) {
  if (!cardsFree()) return;
  stop_ = false;  // a stop request of an earlier upgrade is spent
  TurboFilesDialog dialog(*this, owner);
  dialog.exec();
}

bool FirmwareUpgradeDialogs::readAvConfigBlock() {
  std::unique_lock lock(environment_.deviceLock, std::try_to_lock);
  if (workerRunning() || !lock.owns_lock()) return false;
  stop_ = false;
  return probeUpgradeMode(services(), snapshotTarget(environment_.device), state_.commitAfterUpgrade);
}

void FirmwareUpgradeDialogs::openAvDialog(QWidget* owner) {
  if (!cardsFree()) return;
  AvFilesDialog dialog(*this, owner);
  dialog.exec();
}

bool FirmwareUpgradeDialogs::runAvUpgrade(AvFilesDialog* fileDialog, const AvUpgradeRequest& request,
                                          bool savedScan) {
  // A finished thread stays joinable until workerEnded, and assigning over it would terminate the
  // program.
  if (worker_.joinable()) return false;
  stop_ = false;
  fileDialog_ = fileDialog;
  AvProgressDialog progress(*this, fileDialog);
  progressDialog_ = &progress;
  // The hooks run on the worker; the dialogs are touched on this thread only.
  AvWorkerHooks hooks;
  hooks.hideFileDialog = [this] {
    // The QPointer is null once the dialog is destroyed, so a late call does nothing.
    QMetaObject::invokeMethod(this, [this] { if (fileDialog_) fileDialog_->hide(); }, Qt::QueuedConnection);
  };
  hooks.closeProgress = [this] {
    QMetaObject::invokeMethod(this, [this] { if (progressDialog_) progressDialog_->closeQuietly(); },
                              Qt::QueuedConnection);
  };
  // Taken on this thread; the worker gets copies and does not read the device object.
  const LocalTarget target = snapshotTarget(environment_.device);
  try {
    worker_ = std::thread([this, services = services(), target, request, hooks, savedScan] {
      const AvUpgradeResult result = avUpgradeWorker(services, target, request, hooks);
      // Scanning resumes once the rebooted device answers again.
      if (result.outcome == UpgradeOutcome::Succeeded) awaitDeviceAnswer(services, target);
      // Queued because a thread cannot join itself.
      QMetaObject::invokeMethod(this, [this, outcome = result.outcome, savedScan] { workerEnded(outcome, savedScan); },
                                Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    // No worker exists to post workerEnded, so scanning is handed back here.
    finishUpgrade(savedScan, UpgradeOutcome::Failed);
    return false;
  }
  // This can return while the worker still waits for the rebooted device; true means started, not
  // succeeded.
  progress.exec();
  return true;
}

void FirmwareUpgradeDialogs::workerEnded(UpgradeOutcome outcome, bool savedScan) {
  if (worker_.joinable()) worker_.join();
  finishUpgrade(savedScan, outcome);
}

void FirmwareUpgradeDialogs::finishUpgrade(bool savedScan, UpgradeOutcome outcome) {
  // Scanning is restored first, so listeners to the signal and onFinished find it already handed
  // back.
  environment_.autoScan.setAutoScan(savedScan);
  environment_.autoScan.raiseForceScan();
  emit upgradeEnded(static_cast<int>(outcome));
  if (onFinished) onFinished(outcome);
}

}  // namespace corvane::upgrade
