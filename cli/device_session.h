// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the commands that work on devices share: the device stack of the
// working folder, as the GUI has it, and the password workflows over it; the
// command's work runs on the stack's worker with the device lock held for the
// whole run. start() finds the local device (one full scan step) on the first
// card that has one. Message boxes become lines: information on standard
// output, the rest on standard error.
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "app/device_stack.h"
#include "cli/cli_context.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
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
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // Runs the command's work on the devices on the stack's worker, with the
  // device lock held throughout (nothing else exchanges frames), and stops
  // the scan engine after it. Everything below is called from inside it.
  template <typename Work>
  int run(Work&& work) {
    return stack_.call([&] {
      std::lock_guard hold(stack_.lock);
      const int status = work();
      stack_.discovery.stopScanning();
      return status;
    });
  }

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
  security::KeySetting& keys() { return stack_.keys; }
  security::PasswordWorkflow& workflow() { return workflow_; }
  store::DeviceDatabase& database() { return stack_.database; }
  discovery::Discovery& discovery() { return stack_.discovery; }

 private:
  bool findLocalDevice();
  void readHp1Parameters();
  void runCycle();

  CliContext& context_;
  CliUserInterface ui_;
  const store::Preferences preferences_;  // loaded before the cards are set up, as ever
  app::DeviceStack stack_;
  security::PasswordWorkflow workflow_;
};

// "corvane-cli: no powerline adapter answered on any card" and the like.
inline constexpr char kNoLocalDeviceText[] = "no powerline adapter answered on any card";

// Says, for every card that two devices answered for as its local adapter,
// which two they were; false when there was none.
bool reportContestedCards(CliContext& context, const discovery::Discovery& discovery, const link::Link& link);

}  // namespace corvane::cli
