// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running program's composition root: one owner for the clock, the
// capture backend, the card table and its lock, the preferences, the folders,
// the automatic-scanning switch and the single-copy lock. Front ends build
// one Session; tests build one with an injected backend and clock. No Qt.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/auto_scan.h"
#include "app/folders.h"
#include "app/single_copy.h"
#include "link/adapter_table.h"
#include "link/capture_backend.h"
#include "link/capture_setup.h"
#include "link/device_lock.h"
#include "platform/clock.h"
#include "platform/user_interface.h"
#include "store/preferences.h"

namespace corvane::app {

// Makes the capture backend of a named simulated network; nullptr when no
// scenario has that name.
using BackendFactory =
    std::function<std::unique_ptr<link::CaptureBackend>(const std::string& scenario, Clock& clock)>;

struct SessionOptions {
  std::optional<std::string> workingFolder;     // unset: the current folder at start-up
  std::optional<std::string> lockPath;          // unset: defaultLockPath()
  std::optional<std::string> simulateScenario;  // --simulate SCENARIO; unset: the machine's cards
  BackendFactory simulatorFactory;              // the simulator's scenarios; unset: none known
  std::vector<std::string> knownScenarios;      // their names, for the unknown-scenario message
  std::unique_ptr<link::CaptureBackend> backend;  // injected; overrides the two above
  std::unique_ptr<Clock> clock;                   // unset: the system clock
  std::string programPath;                        // unset: this process's own file
  // How a user who may not capture gets the permission; unset: as for this
  // program without a capture helper.
  std::optional<link::PermissionAdvice> permissionAdvice;
};

class Session {
 public:
  Session(SessionOptions options, UserInterface& ui);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Start-up step 1: the working, Toolkit and Setting folders.
  void resolveFolders();
  // Step 3: "OEMPrefs.dat" from the working folder, then automatic scanning
  // as the preferences say.
  void loadPreferences();
  // Step 4: become the one running copy. Unavailable is reported on stderr.
  SingleCopyLock::Result claimSingleCopy();
  // The capture backend and the card table; false when the scenario asked
  // for is unknown.
  bool connectBackend();
  // Opens every card; true when cards exist but raw capture is not permitted.
  bool openCardsAndCheckPermission();

  Clock& clock() { return *clock_; }
  link::CaptureBackend& backend() { return *backend_; }
  link::Link& link() { return *link_; }
  bool connected() const { return link_ != nullptr; }
  link::DeviceLock& deviceLock() { return deviceLock_; }
  const store::Preferences& preferences() const { return preferences_; }
  const Folders& folders() const { return folders_; }
  AutoScanSwitch& autoScan() { return autoScan_; }
  UserInterface& ui() { return *ui_; }
  const SessionOptions& options() const { return options_; }
  const std::string& programPath() const { return options_.programPath; }
  link::PermissionAdvice permissionAdvice() const;

 private:
  SessionOptions options_;
  UserInterface* ui_;
  std::unique_ptr<Clock> clock_;
  Folders folders_;
  store::Preferences preferences_ = store::defaultPreferences();
  AutoScanSwitch autoScan_;
  SingleCopyLock singleCopy_;
  link::DeviceLock deviceLock_;  // serialises all frame traffic on link_
  std::unique_ptr<link::CaptureBackend> backend_;
  std::unique_ptr<link::Link> link_;  // declared after backend_: it uses the backend until destroyed
};

}  // namespace corvane::app
