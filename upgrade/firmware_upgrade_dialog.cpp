// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/firmware_upgrade_dialog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <mutex>

#include "ui/operation_runner.h"
#include "upgrade/av_files_dialog.h"
#include "upgrade/av_progress_dialog.h"
#include "upgrade/turbo_files_dialog.h"
#include "upgrade/turbo_upgrade.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::upgrade {

namespace {

// How long the dialogs wait at most for their operation when they go: every
// wait of an upgrade ends soon after its stop request.
constexpr int kClosingWaitMs = 120'000;

// Runs `f` on the user-interface thread unless the dialogs are gone by then.
template <typename F>
void onGui(const QPointer<FirmwareUpgradeDialogs>& self, F f) {
  // The application object is the receiver, so the call is queued even when `self` is already
  // gone. `self` is tested on delivery, on the thread that destroys the dialogs, so they cannot
  // vanish between the test and the call.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self, f = std::move(f)] {
        if (self) f(*self);
      },
      Qt::QueuedConnection);
}

QString macText(const Mac& mac) { return QString::fromStdString(formatMac(mac)); }

// The outcome of the probe, written on the worker and read here after the
// operation has finished.
struct ProbeResult {
  bool read = false;
  bool commitAfterUpgrade = false;
};

}  // namespace

FirmwareUpgradeDialogs::FirmwareUpgradeDialogs(UpgradeEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
  // The parameter has been moved from by now, so the member is tested. An own worker is made only
  // when the environment brings none.
  if (!environment_.worker) ownWorker_ = std::make_unique<app::DeviceWorker>();
}

FirmwareUpgradeDialogs::~FirmwareUpgradeDialogs() {
  // Set before any event is served: `self` pointers stay non-null until the QObject base is
  // destroyed, so a queued end of a run can still arrive in the loop below, and workerEnded must
  // then do nothing.
  closing_ = true;
  stopWorker();
  // The operation may wait for a box on this thread: serve events meanwhile.
  const QDeadlineTimer deadline(kClosingWaitMs);
  while (workerRunning() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  // Released by hand so that an own worker goes while the members its operation uses still exist.
  // It does nothing when the worker came from the environment.
  ownWorker_.reset();
}

// Each call builds a separate set, so a run may replace the progress callback or the stop pointer
// in its copy without touching the next run. The set points at stop_, so this object must outlive
// the operation that uses it.
UpgradeServices FirmwareUpgradeDialogs::services() {
  UpgradeServices s(environment_.layer, environment_.deviceLock, environment_.ui, environment_.workingFolder);
  s.progress = environment_.progress;
  s.dateText = environment_.dateText;
  s.stop = &stop_;
  return s;
}

void FirmwareUpgradeDialogs::stopWorker() {
  // Two signals: stop_ ends the waits inside a running upgrade, while the cancel request is what a
  // still queued operation checks before it sends anything. stop_ stays set until the next probe
  // or AV run clears it.
  stop_ = true;
  if (operation_) operation_->requestCancel();
}

void FirmwareUpgradeDialogs::upgradeFirmware(QWidget* owner) {
  switch (environment_.device.currentFamily()) {
    case LocalFamily::Turbo: openTurboDialog(owner); return;
    case LocalFamily::Av:
      if (!cardsFree()) return;
      // A failed probe does not end the command: after the message the files dialog opens all the
      // same, with commitAfterUpgrade as it was before.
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
  // The user-interface thread never waits for the lock, nor for the worker.
  if (workerRunning() || worker().operationRunning()) {
    link::refuseBusy(environment_.ui);
    return false;
  }
  // Only a test: the returned lock is a temporary that is released as this statement ends, so the
  // caller holds nothing while its dialog is open.
  return link::tryStartUserCommand(environment_.deviceLock, environment_.ui).owns_lock();
}

void FirmwareUpgradeDialogs::openTurboDialog(QWidget* owner) {
  if (!cardsFree()) return;
  TurboFilesDialog dialog(*this, owner);
  dialog.exec();
}

void FirmwareUpgradeDialogs::showStep(app::OperationControl& control, const QPointer<AvProgressDialog>& dialog,
                                      const QString& text) {
  // Called on the worker. The control takes the text at once, while the dialog gets it through the
  // event queue, and not at all if it has gone by then.
  control.setStep(text.toStdString());
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [dialog, text] { if (dialog) dialog->showStep(text); }, Qt::QueuedConnection);
}

bool FirmwareUpgradeDialogs::readAvConfigBlock() {
  if (workerRunning()) return false;
  {
    // Tried and released again at the end of this block: probeUpgradeMode takes the same lock on
    // the worker, and would wait for this thread if it were kept.
    std::unique_lock lock(environment_.deviceLock, std::try_to_lock);
    if (!lock.owns_lock()) return false;
  }
  stop_ = false;
  auto probe = std::make_shared<ProbeResult>();
  // Starts from the present value because the probe changes it only for status 0 (true) and 2
  // (false). Status 1 returns false and leaves it; a status of 7 returns true and leaves it too.
  probe->commitAfterUpgrade = state_.commitAfterUpgrade;
  QEventLoop wait;
  const QPointer<QEventLoop> waiting(&wait);
  auto control = worker().startOperation(
      tr("Reading the firmware type of the local adapter").toStdString(),
      [this, services = services(), probe](app::OperationControl&) {
        // Discovery's state is the worker's: the local device is read here.
        const LocalTarget target = snapshotTarget(environment_.device);
        probe->read = probeUpgradeMode(services, target, probe->commitAfterUpgrade);
      },
      [waiting] {
        // The quit is queued, not called directly: a quit before exec has no effect, whereas a
        // queued one waits until the loop runs. If the loop was never entered and has gone, the
        // pointer is null.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { if (waiting) waiting->quit(); }, Qt::QueuedConnection);
      });
  if (!control) return false;
  operation_ = control;
  environment_.ui.setBusyCursor(true);
  // Paints and boxes go on; the user's clicks wait for the probe (at most
  // its one exchange).
  if (!control->finished()) wait.exec(QEventLoop::ExcludeUserInputEvents);
  environment_.ui.setBusyCursor(false);
  state_.commitAfterUpgrade = probe->commitAfterUpgrade;
  return probe->read;
}

void FirmwareUpgradeDialogs::openAvDialog(QWidget* owner) {
  // Checked again, since the probe's event loop and perhaps a message box have run since the first
  // check.
  if (!cardsFree()) return;
  AvFilesDialog dialog(*this, owner);
  dialog.exec();
}

// Returns true once the upgrade was started and its progress dialog has closed, which says nothing
// of success: the outcome arrives through finishUpgrade.
bool FirmwareUpgradeDialogs::runAvUpgrade(AvFilesDialog* fileDialog, const AvUpgradeRequest& request,
                                          bool savedScan) {
  if (workerRunning()) return false;
  // Cleared only after the check above, as clearing it during a run would undo that run's Cancel.
  stop_ = false;
  AvProgressDialog progress(*this, fileDialog);
  const QPointer<FirmwareUpgradeDialogs> self(this);
  // This run's dialogs: a late call of an earlier run never reaches a later run's.
  const QPointer<QWidget> files(fileDialog);
  const QPointer<AvProgressDialog> shown(&progress);
  // The hooks run on the worker; the dialogs are touched on this thread only.
  AvWorkerHooks hooks;
  hooks.hideFileDialog = [files] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [files] { if (files) files->hide(); }, Qt::QueuedConnection);
  };
  hooks.closeProgress = [shown] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [shown] { if (shown) shown->closeQuietly(); }, Qt::QueuedConnection);
  };
  // Shared because the operation can outlast this call. It starts as Stopped, which is what an
  // operation cancelled in the queue reports when it returns early.
  auto outcome = std::make_shared<std::atomic<UpgradeOutcome>>(UpgradeOutcome::Stopped);
  UpgradeServices s = services();
  auto started = ui::startUserOperation(
      worker(), environment_.ui,
      tr("Upgrading the firmware of the local adapter").toStdString(),
      [this, shown, s, request, hooks, outcome](app::OperationControl& c) mutable {
        if (c.cancelRequested()) return;  // cancelled while queued: nothing was sent
        const LocalTarget target = snapshotTarget(environment_.device);
        const QString device = macText(target.deviceMac);
        showStep(c, shown, tr("Reading the files and keeping a backup of the parameter block of %1").arg(device));
        // `told` copies the earlier callback before the assignment replaces it, so both are
        // served. The transfer reports the larger of planned and sent: with 12 planned, a 13th
        // request after a retry shows as 13 of 13.
        s.progress = [this, &c, told = s.progress, shown, device](std::size_t sent, std::size_t planned) {
          if (told) told(sent, planned);
          showStep(c, shown, tr("Writing the firmware to %1: request %2 of %3").arg(device).arg(sent).arg(planned));
        };
        const AvUpgradeResult result = avUpgradeWorker(s, target, request, hooks);
        // Scanning resumes once the rebooted device answers again.
        if (result.outcome == UpgradeOutcome::Succeeded) {
          // The progress dialog has been told to close by now, so this step mainly reaches the
          // operation's control.
          showStep(c, shown, tr("Waiting for %1 to answer after its restart").arg(device));
          // The answer is not used: a device that stays silent for the whole wait still counts as
          // upgraded.
          awaitDeviceAnswer(s, target);
        }
        outcome->store(result.outcome);
      },
      runEnded(self, shown, outcome, savedScan));
  if (!started) {
    // With no operation there is no end of run to wait for, so the scan setting is put back here.
    finishUpgrade(savedScan, UpgradeOutcome::Failed);
    return false;
  }
  // Set before exec, so that stopWorker can reach this run while the dialog serves events.
  operation_ = started;
  progress.exec();
  return true;
}

bool FirmwareUpgradeDialogs::runTurboUpgrade(QWidget* fileDialog, bool savedScan) {
  if (workerRunning()) return false;
  AvProgressDialog progress(*this, fileDialog);
  const QPointer<AvProgressDialog> shown(&progress);  // this run's: see runAvUpgrade
  const QPointer<FirmwareUpgradeDialogs> self(this);
  auto outcome = std::make_shared<std::atomic<UpgradeOutcome>>(UpgradeOutcome::Stopped);
  UpgradeServices s = services();
  s.stop = nullptr;  // a device in its loader is never left half written
  // Copied on this thread, so the worker does not read state_ while the dialogs may change it.
  const std::string imagePath = state_.imageFilePath;
  const std::string configPath = state_.configFilePath;
  auto started = ui::startUserOperation(
      worker(), environment_.ui,
      tr("Upgrading the firmware of the local adapter").toStdString(),
      [this, shown, s, outcome, imagePath, configPath](app::OperationControl& c) mutable {
        if (c.cancelRequested()) return;  // cancelled before the first request: nothing was sent
        // Discovery's state is the worker's: the upgrade follows the device there.
        const QString device = macText(environment_.device.deviceMac());
        s.progress = [this, &c, told = s.progress, shown, device](std::size_t sent, std::size_t planned) {
          if (told) told(sent, planned);
          // Cancel stays enabled until the first request is reported, then is disabled for the
          // rest of the run.
          if (sent == 1)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [shown] { if (shown) shown->setCancelAllowed(false); },
                Qt::QueuedConnection);
          showStep(c, shown, tr("Writing the firmware to %1: request %2 of %3").arg(device).arg(sent).arg(planned));
        };
        TurboUpgrade turbo(s, environment_.device);
        const int done = turbo.upgradeTurboLocalDevice(imagePath, configPath);
        outcome->store(done ? UpgradeOutcome::Succeeded : UpgradeOutcome::Failed);
      },
      runEnded(self, shown, outcome, savedScan));
  if (!started) {
    finishUpgrade(savedScan, UpgradeOutcome::Failed);
    return false;
  }
  operation_ = started;
  // Set directly, as this is the dialog's own thread. Steps from the worker are queued and served
  // later by exec, so this text does not overwrite a newer one.
  progress.showStep(tr("Reading the files"));
  progress.exec();
  return true;
}

std::function<void()> FirmwareUpgradeDialogs::runEnded(const QPointer<FirmwareUpgradeDialogs>& self,
                                                      const QPointer<AvProgressDialog>& shown,
                                                      const std::shared_ptr<std::atomic<UpgradeOutcome>>& outcome,
                                                      bool savedScan) {
  return [self, shown, outcome, savedScan] {
    onGui(self, [shown, outcome, savedScan](FirmwareUpgradeDialogs& d) {
      // The pointer is null when exec has already returned, as after Cancel or the closeProgress
      // hook. Otherwise the dialog closes before the outcome is announced.
      if (shown) shown->closeQuietly();
      d.workerEnded(outcome->load(), savedScan);
    });
  };
}

void FirmwareUpgradeDialogs::workerEnded(UpgradeOutcome outcome, bool savedScan) {
  if (closing_) return;
  finishUpgrade(savedScan, outcome);
}

void FirmwareUpgradeDialogs::finishUpgrade(bool savedScan, UpgradeOutcome outcome) {
  // The common end of runs that finished and runs that could not start. The scan setting is
  // restored before the signal and the callback, so listeners find it already back.
  environment_.autoScan.setAutoScan(savedScan);
  environment_.autoScan.raiseForceScan();
  emit upgradeEnded(static_cast<int>(outcome));
  if (onFinished) onFinished(outcome);
}

}  // namespace corvane::upgrade
