// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command that scans works with, for the cards of one run: the device
// stack of the working folder (card table, message layer, discovery, device
// database, vendor table). Shared by scan and report. Its exchanges run on
// the stack's worker; so does whatever the command reads of its tables
// (call()).
#include <string>

#include "app/device_stack.h"
#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"

namespace corvane::cli {

class ScanRun {
 public:
  ScanRun(CliContext& context, const store::Preferences& preferences);

  enum class Result { CardsFailed, NotPermitted, NoLocalDevice, Scanned };
  // Opens the cards (an error message when that failed; NotPermitted, after
  // the permission advice, when no card opened for lack of it), loads the database,
  // finds the local devices and scans each card that has one for `cycles`
  // cycles; every device seen gets a record.
  Result scan(int cycles);
  // Stops the engine and saves the database; false after an error message when it could not be written.
  bool finish();

  // Runs the work on the stack's worker and waits for it.
  template <typename Work>
  auto call(Work&& work) {
    return stack_.call(std::forward<Work>(work));
  }

  discovery::Discovery& discovery() { return stack_.discovery; }
  link::Link& link() { return stack_.link; }
  link::DeviceLock& lock() { return stack_.lock; }
  store::DeviceDatabase& database() { return stack_.database; }
  const store::VendorTable& vendors() const { return stack_.vendors; }
  const store::Preferences& preferences() const { return preferences_; }

 private:
  bool scanCard(int card, int cycles);
  void runCycles(int cycles);
  Result scanOnWorker(int cycles);

  CliContext& context_;
  const store::Preferences& preferences_;
  app::StreamUserInterface ui_;
  app::DeviceStack stack_;
  int fullSteps_ = 0;
};

}  // namespace corvane::cli
