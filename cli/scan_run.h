// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command that scans works with, for the cards of one run: the card
// table, the message layer, discovery, the device database and the vendor
// table of the working folder. Shared by scan and report.
#include <string>

#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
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

  discovery::Discovery& discovery() { return discovery_; }
  link::Link& link() { return link_; }
  link::DeviceLock& lock() { return lock_; }
  store::DeviceDatabase& database() { return database_; }
  const store::VendorTable& vendors() const { return vendors_; }
  const store::Preferences& preferences() const { return preferences_; }

 private:
  static std::string databasePath(const CliContext& context, const store::Preferences& preferences);
  void loadDatabase();
  bool scanCard(int card, int cycles);
  void runCycles(int cycles);

  CliContext& context_;
  const store::Preferences& preferences_;
  app::StreamUserInterface ui_;
  link::Link link_;
  mme::MessageLayer layer_;
  store::DeviceDatabase database_;
  store::VendorTable vendors_;
  link::DeviceLock lock_;  // held while scanning and saving: nothing else exchanges frames
  discovery::Discovery discovery_;
  int fullSteps_ = 0;
};

}  // namespace corvane::cli
