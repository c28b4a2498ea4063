// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device stack: every layer that talks to the adapters, wired in this one
// place for the GUI, every command-line command and the benchmarks. The card
// table (given by a session, or owned over a capture backend), the device
// lock, the message layer, the vendor table, the device database, discovery
// with its scan engine, key setting, and the device worker that runs their
// exchanges. The file names in the working folder, the misses-till-drop
// count, the first-list setting and card selection live here. No Qt.
//
// The worker's thread is created with the stack: a program that drops its
// capabilities sets its capture backend up first (CliContext::backend(),
// Session::connectBackend()), so the thread starts without them.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/auto_scan.h"
#include "app/device_worker.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/capture_backend.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/clock.h"
#include "platform/user_interface.h"
#include "security/key_setting.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"

namespace corvane::app {

class Session;

// Full steps a device that stopped answering stays listed.
inline constexpr int kMissesTillDrop = 3;

// "<working folder>/<programTitle>.data"
std::string databasePath(const std::string& workingFolder, std::string_view programTitle);
// "<working folder>/OUIList.txt"
std::string vendorTablePath(const std::string& workingFolder);

struct DeviceStackSetup {
  // Where the database, the vendor table, the parameter log and scan.log
  // are. Unset: nothing is read or written there; the database starts empty
  // and is never loaded or saved (the commands that work on the local
  // adapter alone).
  std::optional<std::string> workingFolder;
  store::Preferences preferences = store::defaultPreferences();
  // The engine's first start asks for the stations and their rates at once
  // instead of on the timer's ticks.
  bool firstListAtOnce = true;
};

class DeviceStack {
 public:
  // The GUI's: over the session's card table, device lock and
  // automatic-scanning switch, with its working folder and preferences, the
  // first list asked for at once. The session must be connected.
  explicit DeviceStack(Session& session);
  // Owns a card table on the backend, and its own lock and switch.
  DeviceStack(link::CaptureBackend& backend, Clock& clock, UserInterface& ui, DeviceStackSetup setup);
  // The worker stops (its running work ends) before the layers go.
  ~DeviceStack();
  DeviceStack(const DeviceStack&) = delete;
  DeviceStack& operator=(const DeviceStack&) = delete;

  // Reads the vendor table of the working folder; the problem in words, or
  // empty. Without a working folder the table stays empty.
  std::string loadVendorTable();
  // Loads the database into the card table. Presence in the file is from
  // the last run; this run finds its own.
  void loadDatabase();
  store::SaveResult saveDatabase();
  // The first full step, then the timer's cycle, with the preferences' scan
  // period and this stack's misses-till-drop count and first-list setting.
  // False when no local device answered.
  bool startScanEngine(bool autoScan);
  // Makes the card current as the card list's selection does: the card and
  // the family of its local device. Its network is named by the next full step.
  void selectCard(int card);
  // The first card from 0 whose local device is present (of that device
  // type, when one is given); -1 when none is.
  int firstCardWithLocalDevice(std::optional<std::int32_t> deviceType = std::nullopt) const;
  // The refresh's database half: every device the current card's table
  // holds, and every station heard that did not answer, gets a record.
  void recordSeenDevices();

  // Runs the work on the worker and waits for it; its result, or its
  // exception thrown again here. From the worker itself it runs at once.
  // For the command line, the benchmarks and tests, never for a GUI page.
  template <typename Work>
  std::invoke_result_t<Work&> call(Work&& work);

 private:
  struct Owned;
  // First: what the stack owns when it is not given it.
  std::unique_ptr<Owned> owned_;

 public:
  const DeviceStackSetup setup;
  link::Link& link;
  link::DeviceLock& lock;  // serialises all frame traffic on link
  AutoScanSwitch& autoScan;
  UserInterface& ui;
  store::VendorTable vendors;
  store::DeviceDatabase database;
  mme::MessageLayer layer;
  discovery::Discovery discovery;
  security::KeySetting keys;
  // Last: it stops, and its work on the members above ends, before they go.
  DeviceWorker worker;

 private:
  // session null: everything from `owned`.
  DeviceStack(std::unique_ptr<Owned> owned, Session* session, UserInterface& ui, DeviceStackSetup setup);
};

template <typename Work>
std::invoke_result_t<Work&> DeviceStack::call(Work&& work) {
  using Result = std::invoke_result_t<Work&>;
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    worker.run([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
  } else {
    Result result{};
    worker.run([&] {
      try {
        result = work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    if (failure) std::rethrow_exception(failure);
    return result;
  }
}

}  // namespace corvane::app
