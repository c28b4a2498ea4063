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

FirmwareUpgradeDialogs::FirmwareUpgradeDialogs(UpgradeEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

FirmwareUpgradeDialogs::~FirmwareUpgradeDialogs() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

UpgradeServices FirmwareUpgradeDialogs::services() {
  UpgradeServices s(environment_.layer, environment_.deviceLock, environment_.ui, environment_.workingFolder);
  s.progress = environment_.progress;
  s.dateText = environment_.dateText;
  s.stop = &stop_;
  return s;
}

void FirmwareUpgradeDialogs::upgradeFirmware(QWidget* owner) {
  UserInterface& ui = environment_.ui;
  const LocalFamily family = environment_.device.currentFamily();
  if (family != LocalFamily::Turbo && family != LocalFamily::Av) {
    ui.messageBox(kTextNoCapability, kCaptionStop, MessageIcon::Information);
    return;
  }
  // An earlier worker still waits for its device, or another operation holds the cards.
  std::unique_lock lock(environment_.deviceLock, std::try_to_lock);
  if (workerRunning() || !lock.owns_lock()) {
    ui.messageBox(kTextBusy, kCaptionAttention, MessageIcon::Warning);
    return;
  }
  stop_ = false;  // a stop request of an earlier upgrade is spent
  if (family == LocalFamily::Turbo) {
    lock.unlock();
    TurboFilesDialog dialog(*this, owner);
    dialog.exec();
    return;
  }
  const bool probed = probeUpgradeMode(services(), snapshotTarget(environment_.device), state_.commitAfterUpgrade);
  lock.unlock();
  if (!probed) ui.messageBox(kTextNoFirmwareType, kCaptionInformation, MessageIcon::Information);
  AvFilesDialog dialog(*this, owner);
  dialog.exec();
}

bool FirmwareUpgradeDialogs::runAvUpgrade(AvFilesDialog* fileDialog, const AvUpgradeRequest& request,
                                          bool savedScan) {
  if (worker_.joinable()) return false;
  stop_ = false;
  fileDialog_ = fileDialog;
  AvProgressDialog progress(*this, fileDialog);
  progressDialog_ = &progress;
  // The hooks run on the worker; the dialogs are touched on this thread only.
  AvWorkerHooks hooks;
  hooks.hideFileDialog = [this] {
    QMetaObject::invokeMethod(this, [this] { if (fileDialog_) fileDialog_->hide(); }, Qt::QueuedConnection);
  };
  hooks.closeProgress = [this] {
    QMetaObject::invokeMethod(this, [this] { if (progressDialog_) progressDialog_->closeQuietly(); },
                              Qt::QueuedConnection);
  };
  const LocalTarget target = snapshotTarget(environment_.device);
  try {
    worker_ = std::thread([this, services = services(), target, request, hooks, savedScan] {
      const AvUpgradeResult result = avUpgradeWorker(services, target, request, hooks);
      // Scanning resumes once the rebooted device answers again.
      if (result.outcome == UpgradeOutcome::Succeeded) awaitDeviceAnswer(services, target);
      QMetaObject::invokeMethod(this, [this, outcome = result.outcome, savedScan] { workerEnded(outcome, savedScan); },
                                Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    finishUpgrade(savedScan, UpgradeOutcome::Failed);
    return false;
  }
  progress.exec();
  return true;
}

void FirmwareUpgradeDialogs::workerEnded(UpgradeOutcome outcome, bool savedScan) {
  if (worker_.joinable()) worker_.join();
  finishUpgrade(savedScan, outcome);
}

void FirmwareUpgradeDialogs::finishUpgrade(bool savedScan, UpgradeOutcome outcome) {
  environment_.autoScan.setAutoScan(savedScan);
  environment_.autoScan.raiseForceScan();
  emit upgradeEnded(static_cast<int>(outcome));
  if (onFinished) onFinished(outcome);
}

}  // namespace corvane::upgrade
