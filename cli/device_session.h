// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the commands that work on devices share: the card table, the message
// layer, the device database, discovery and the key setting, put together as
// the GUI has them, with the device lock held for the whole run. start()
// finds the local device (one full scan step) on the first card that has one.
// Message boxes become lines: information on standard output, the rest on
// standard error.
#include <memory>
#include <ostream>
#include <string>

#include "app/auto_scan.h"
#include "cli/cli_context.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/user_interface.h"
#include "security/device_password.h"
#include "security/key_setting.h"
#include "store/database.h"
#include "store/preferences.h"

namespace corvane::cli {

// Message boxes as text lines (the box's text as it is); never a dialog.
class CliUserInterface final : public UserInterface {
 public:
  CliUserInterface(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                           MessageButtons buttons) override;
  void setBusyCursor(bool) override {}
  std::optional<std::string> openFileDialog(const FileFilter&) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(const FileFilter&, const std::string&) override { return std::nullopt; }
  bool openUrl(const std::string&) override { return false; }
  PrintResult printTextFile(const std::string&) override { return PrintResult::Failed; }

 private:
  std::ostream& out_;
  std::ostream& err_;
};

class DeviceSession {
 public:
  explicit DeviceSession(CliContext& context);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Opens the cards, loads the database and finds the local device. False
  // after an error message.
  bool start();
  // One scan cycle, ending with its full step: the remote table is filled,
  // every device seen gets its record (a pending add's name included) and
  // a network name just applied is recorded for the local device.
  void rescan();
  // The Main page's network change, database half: the local device's record
  // takes the card's network; then the database is saved.
  bool saveNetwork();
  bool save();

  UserInterface& ui() { return ui_; }
  security::KeySetting& keys() { return keys_; }
  security::PasswordWorkflow& workflow() { return workflow_; }
  store::DeviceDatabase& database() { return database_; }
  discovery::Discovery& discovery() { return discovery_; }

 private:
  bool findLocalDevice();
  void readHp1Parameters();
  void runCycle();

  CliContext& context_;
  store::Preferences preferences_;
  CliUserInterface ui_;
  app::AutoScanSwitch autoScan_;
  link::Link link_;
  mme::MessageLayer layer_;
  store::DeviceDatabase database_;
  link::DeviceLock lock_;  // held from start() to the end: nothing else exchanges frames
  discovery::Discovery discovery_;
  security::KeySetting keys_;
  security::PasswordWorkflow workflow_;
  bool locked_ = false;
};

// "corvane-cli: no powerline adapter answered on any card" and the like.
inline constexpr char kNoLocalDeviceText[] = "no powerline adapter answered on any card";

// Says, for every card that two devices answered for as its local adapter,
// which two they were; false when there was none.
bool reportContestedCards(CliContext& context, const discovery::Discovery& discovery, const link::Link& link);

}  // namespace corvane::cli
