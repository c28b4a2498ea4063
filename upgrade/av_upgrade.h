// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HomePlug AV firmware upgrade of the current card's local device: the
// probe that decides between committing and starting the firmware, the
// upgrade itself (files checked, block stamped, backup kept, modules
// written), and the worker that runs it beside the progress dialog. No Qt.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "upgrade/upgrade_services.h"

namespace corvane::upgrade {

// The largest files an upgrade reads: a firmware image fills at most the
// adapter's flash (a few MiB); a parameter block is at most 16 KiB.
inline constexpr std::size_t kFirmwareImageReadLimit = 8u << 20;
inline constexpr std::size_t kParameterBlockReadLimit = 16384;

inline constexpr unsigned kProbeWaitMs = 100;
inline constexpr unsigned kChunkConfirmWaitMs = 1000;
inline constexpr unsigned kFinishConfirmWaitMs = 5000;  // the commit or start may take the device a moment
inline constexpr unsigned kSuccessPauseMs = 10000;      // the device reboots meanwhile
inline constexpr unsigned kRebootWaitMs = 60000;
inline constexpr unsigned kRebootPollMs = 500;

// The upgrade's process-wide values; one owner (the Main page's upgrade
// controller), kept from one opening of the dialogs to the next.
struct UpgradeState {
  std::string nvmFilePath;
  std::string pibFilePath;
  bool commitAfterUpgrade = false;  // set by a successful probe
  std::string imageFilePath;        // Turbo
  std::string configFilePath;       // Turbo
};

struct AvUpgradeRequest {
  std::string nvmFilePath;
  std::string pibFilePath;
  bool commitAfterUpgrade = false;
};

struct AvUpgradeResult {
  UpgradeOutcome outcome = UpgradeOutcome::Failed;
  std::string backupPath;  // the saved parameter block, empty when none was saved
  std::size_t requestsSent = 0;
};

// Reads the configuration block: true when it came and its status was not 1;
// status 0 sets commitAfterUpgrade, 2 clears it, others leave it. Takes the lock.
bool probeUpgradeMode(const UpgradeServices& services, const LocalTarget& target, bool& commitAfterUpgrade);

// The whole upgrade; shows its own failure messages (none when Stopped).
AvUpgradeResult upgradeAvLocalDevice(const UpgradeServices& services, const LocalTarget& target,
                                     const AvUpgradeRequest& request);

// What the worker does to the dialogs; each may be empty.
struct AvWorkerHooks {
  std::function<void()> hideFileDialog;
  std::function<void()> closeProgress;
};

// The worker thread's body: the upgrade, then on success the pause while the
// device reboots, the progress dialog closed and "Success" shown; on failure
// the progress dialog closed. Stopped: nothing more is sent, shown or closed.
AvUpgradeResult avUpgradeWorker(const UpgradeServices& services, const LocalTarget& target,
                                const AvUpgradeRequest& request, const AvWorkerHooks& hooks);

// After a reboot: asks the device for its version until it answers; its
// version text, or nothing when it stayed silent or a stop came.
std::optional<std::string> awaitDeviceAnswer(const UpgradeServices& services, const LocalTarget& target,
                                             unsigned maxMs = kRebootWaitMs);

}  // namespace corvane::upgrade
