// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page's "Upgrade Firmware" action and what its dialogs share: the
// upgrade's kept values (paths, commitAfterUpgrade), the services, and the
// upgrade's operation on the device worker with its stop request. The probe,
// the AV and the Turbo upgrade all run there; this thread shows the progress
// dialog meanwhile and hears of each step and of the end by queued calls.
// One object per Main page; it must outlive every dialog it opens.
// User-interface thread only, except where a member says otherwise.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/auto_scan.h"
#include "app/device_worker.h"
#include "upgrade/av_upgrade.h"
#include "upgrade/upgrade_services.h"

class QWidget;

namespace corvane::upgrade {

class AvFilesDialog;
class AvProgressDialog;

// What the Main page hands over.
struct UpgradeEnvironment {
  mme::MessageLayer& layer;
  link::DeviceLock& deviceLock;
  app::AutoScanSwitch& autoScan;
  UserInterface& ui;
  LocalDeviceAccess& device;
  std::string workingFolder;
  ProgressFn progress = {};                        // called on the worker thread; may be empty
  std::function<std::string()> dateText = {};      // the backup's date; empty: today
  // Runs the exchanges (the program's device worker); null: the dialogs
  // make a worker of their own, for dialogs used without the main window.
  app::DeviceWorker* worker = nullptr;
};

class FirmwareUpgradeDialogs final : public QObject {
  Q_OBJECT
 public:
  explicit FirmwareUpgradeDialogs(UpgradeEnvironment environment, QObject* parent = nullptr);
  // Stops a running upgrade and waits for its operation to end, serving
  // this thread's events meanwhile (a box it shows).
  ~FirmwareUpgradeDialogs() override;

  // The Main page's action whole: Turbo: "Config & Image". AV: the probe,
  // then "Enter PIB & NVM files". Other devices: the "Stop" message.
  void upgradeFirmware(QWidget* owner);
  // Its parts, for a page that takes the decisions itself. Each dialog
  // refuses with a message while an upgrade or another operation runs.
  void openTurboDialog(QWidget* owner);
  // probeUpgradeMode on the current card, on the worker; this thread serves
  // its events but not the user's input until it ends. False also when the
  // cards are busy.
  bool readAvConfigBlock();
  void openAvDialog(QWidget* owner);

  UpgradeState& state() { return state_; }
  const UpgradeEnvironment& environment() const { return environment_; }
  // Services for an upgrade; `stop` is the worker's stop request.
  UpgradeServices services();
  // An upgrade (or its probe) of these dialogs is queued or running.
  bool workerRunning() const { return operation_ && !operation_->finished(); }
  app::DeviceWorker& worker() { return environment_.worker ? *environment_.worker : *ownWorker_; }
  // False, after the busy message, while an operation runs or the cards are held elsewhere.
  bool cardsFree();

  // The AV file dialog's OK: starts the upgrade on the worker, runs the
  // progress dialog until it closes. `savedScan` is handed back when the
  // upgrade has ended. False when it could not be started (busy).
  bool runAvUpgrade(AvFilesDialog* fileDialog, const AvUpgradeRequest& request, bool savedScan);
  // The Turbo file dialog's OK: the same for the kept Turbo files. Cancel
  // works only until the first request is sent: a device in its loader is
  // never left half written.
  bool runTurboUpgrade(QWidget* fileDialog, bool savedScan);
  // The progress dialog's confirmed Cancel.
  void stopWorker();
  // An upgrade has ended: scanning as it was before the dialog opened, and
  // one scan as soon as the scan may run, so the page shows the device as it
  // is now; then upgradeEnded and onFinished.
  void finishUpgrade(bool savedScan, UpgradeOutcome outcome);

  // After an upgrade ended (scanning handed back, a scan requested); the
  // Main page may add its own rescan here.
  std::function<void(UpgradeOutcome outcome)> onFinished;

 Q_SIGNALS:
  void upgradeEnded(int outcome);

 private:
  void workerEnded(UpgradeOutcome outcome, bool savedScan);
  // What an upgrade run does on the worker when it ends: on the interface
  // thread, its own progress dialog closes and the dialogs hear the outcome.
  static std::function<void()> runEnded(const QPointer<FirmwareUpgradeDialogs>& self,
                                        const QPointer<AvProgressDialog>& shown,
                                        const std::shared_ptr<std::atomic<UpgradeOutcome>>& outcome, bool savedScan);
  // Names the step in the worker's state and, by a queued call, in the
  // progress dialog. Any thread.
  void showStep(app::OperationControl& control, const QPointer<AvProgressDialog>& dialog, const QString& text);

  UpgradeEnvironment environment_;
  UpgradeState state_;
  std::unique_ptr<app::DeviceWorker> ownWorker_;  // only without the environment's
  std::shared_ptr<app::OperationControl> operation_;  // the last upgrade or probe started
  bool closing_ = false;
  std::atomic<bool> stop_{false};  // the AV upgrade's stop request
};

}  // namespace corvane::upgrade
