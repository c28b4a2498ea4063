// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every command works with: the global options, the working folder,
// the capture backend (libpcap on the machine's cards, or the simulated
// network that --simulate names), the clock and the output streams.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "link/adapter_table.h"
#include "link/capture_backend.h"
#include "link/capture_setup.h"
#include "platform/clock.h"
#include "store/preferences.h"

namespace corvane::cli {

// Builds the simulated network of a scenario on the given clock; nullptr
// for a scenario it does not know. Empty until the simulator fills it in.
using SimulatedBackendFactory =
    std::function<std::unique_ptr<link::CaptureBackend>(const std::string& scenario, Clock& clock)>;
SimulatedBackendFactory& simulatedBackendFactory();

class CliContext {
 public:
  CliContext(GlobalOptions options, std::string programPath, std::ostream& out, std::ostream& err,
             Clock& clock);

  // Checks the working folder and, for --simulate, builds the simulated
  // network: kExitOk, or an exit code after an error message. A command
  // that touches no card (usesCards false) drops every capability here.
  int prepare(bool usesCards = true);

  const GlobalOptions& options() const { return options_; }
  const std::filesystem::path& workdir() const { return workdir_; }
  // The cards: the simulated network, or the machine's through the capture
  // helper (set up on first use; the capabilities are dropped then).
  link::CaptureBackend& backend();
  Clock& clock() { return clock_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // The working folder's preferences; what was not taken as it stands is said on standard error.
  store::Preferences loadPreferences();
  // "corvane-cli: <text>" on standard error.
  void error(std::string_view text);
  // The command's leftover arguments: false after a usage message.
  bool finishArguments(const Arguments& args, std::string_view command);
  // Enumerates and opens the cards (only --card's when given). False after
  // an error message when the listing failed or --card names no Ethernet
  // card. When cards exist but none could be opened for lack of permission,
  // tells once how to fix that.
  bool openCards(link::Link& link);
  // Whether the last openCards found cards but could open none for lack of permission.
  bool captureNotPermitted() const { return captureNotPermitted_; }

 private:
  void explainCapturePermission();

  GlobalOptions options_;
  std::string programPath_;
  std::ostream& out_;
  std::ostream& err_;
  Clock& clock_;
  std::filesystem::path workdir_;
  std::unique_ptr<link::CaptureBackend> backend_;
  link::CaptureSetup capture_;  // how the machine's cards are reached (no backend for --simulate)
  bool permissionExplained_ = false;
  bool captureNotPermitted_ = false;
};

}  // namespace corvane::cli
