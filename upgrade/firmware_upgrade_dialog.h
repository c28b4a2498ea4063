// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page's "Upgrade Firmware" action and what its dialogs share: the
// upgrade's kept values (paths, commitAfterUpgrade), the services, and the
// AV worker thread with its stop request. One object per Main page; it must
// outlive every dialog it opens. User-interface thread only, except where
// a member says otherwise.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/auto_scan.h"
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
};

class FirmwareUpgradeDialogs final : public QObject {
  Q_OBJECT
 public:
  explicit FirmwareUpgradeDialogs(UpgradeEnvironment environment, QObject* parent = nullptr);
  // Stops a running worker and waits for it.
  ~FirmwareUpgradeDialogs() override;

  // The Main page's action whole: Turbo: "Config & Image". AV: the probe,
  // then "Enter PIB & NVM files". Other devices: the "Stop" message.
  void upgradeFirmware(QWidget* owner);
  // Its parts, for a page that takes the decisions itself. Each dialog
  // refuses with a message while an upgrade or another operation runs.
  void openTurboDialog(QWidget* owner);
  // probeUpgradeMode on the current card; false also when the cards are busy.
  bool readAvConfigBlock();
  void openAvDialog(QWidget* owner);

  UpgradeState& state() { return state_; }
  const UpgradeEnvironment& environment() const { return environment_; }
  // Services for an upgrade; `stop` is the worker's stop request.
  UpgradeServices services();
  bool workerRunning() const { return worker_.joinable(); }

  // The AV file dialog's OK: starts the worker, runs the progress dialog
  // until it closes. `savedScan` is handed back when the worker has ended.
  // False when the worker could not be started.
  bool runAvUpgrade(AvFilesDialog* fileDialog, const AvUpgradeRequest& request, bool savedScan);
  // The progress dialog's confirmed Cancel.
  void stopWorker() { stop_ = true; }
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
  // False, after the busy message, while a worker runs or the cards are held elsewhere.
  bool cardsFree();

  UpgradeEnvironment environment_;
  UpgradeState state_;
  std::thread worker_;
  std::atomic<bool> stop_{false};  // the worker's stop request
  QPointer<AvFilesDialog> fileDialog_;
  QPointer<AvProgressDialog> progressDialog_;
};

}  // namespace corvane::upgrade
