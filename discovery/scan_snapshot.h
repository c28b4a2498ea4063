// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the pages show of the device layers at one moment, taken by the
// device worker after each scan phase and each command and handed to the
// interface thread whole: the local device of every card, each card's
// network with its remote table, the database records the lists show, the
// link facts of the status line and the scan engine's state. Immutable
// once published, so a page reads it without any lock while the worker
// goes on; a page whose worker is busy keeps showing the last one. No Qt.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "discovery/local_device.h"
#include "discovery/remote_records.h"
#include "platform/mac.h"
#include "store/database.h"

namespace corvane::link {
class Link;
}

namespace corvane::discovery {

class Discovery;

struct ScanSnapshot {
  // The records' copy keeps the database's path, but is never loaded or saved.
  ScanSnapshot(const std::string& databasePath, UserInterface& ui) : records(databasePath, ui) {}

  // Local devices, by card.
  std::array<LocalDevice, kLocalDeviceCount> local{};
  std::array<std::string, kLocalDeviceCount> chips{};  // AV chip names, where known
  int currentCard = 0;
  bool currentIsAv = false;
  bool currentIsTurbo = false;
  // The two addresses that both answered as a card's local device (zeros: not contested).
  std::array<std::pair<Mac, Mac>, kLocalDeviceCount> contested{};

  // Every card's network; the current card's is currentNetwork().
  CardNetworks cards{};
  // The current card's listed stations that have not answered yet.
  std::vector<Mac> unanswered;
  // Whether the current card's network name is its family's public name.
  bool publicNetwork = false;

  // The device records with the lists' sort column, direction and column layout.
  store::DeviceDatabase records;

  // The link: cards found, capture refused, each card's name and description.
  int adapterCount = 0;
  bool captureNotPermitted = false;
  std::array<std::string, kLocalDeviceCount> deviceNames{};
  std::array<std::string, kLocalDeviceCount> descriptions{};

  // The scan engine.
  int scanPhase = 0;
  bool running = false;

  // The texts and counters the diagnostics report shows.
  std::string turboVendorText, turboProductText, turboVersionText, turboFirmwareText;
  std::string avVersionText, avChipText;

  // What the page that asked for the snapshot keeps with it (set by its publisher).
  int selectedLocalRow = 0;
  bool upgradeEnabled = false;       // an upgradable local device was found since the last Scan
  std::uint32_t networkChanges = 0;  // counts network changes: a new count clears the remote list
  std::uint32_t layoutLoads = 0;     // counts database loads: a new count applies the column layout
  std::uint64_t commandsDone = 0;    // the page's commands run before it was taken
  std::uint64_t sequence = 0;        // counts snapshots

  const LocalDevice& currentLocal() const { return local[static_cast<std::size_t>(currentCard)]; }
  const CardNetwork& currentNetwork() const { return cards[static_cast<std::size_t>(currentCard)]; }
  // The type name of a card's local device (empty outside 0 to 7).
  std::string_view deviceTypeName(int card) const;
  // The contested pair of the current card; when it has none and no card
  // has a local device, the first contested card's.
  std::pair<Mac, Mac> contestedShown() const;
};

// Takes the state as it is now; call on the worker with the device lock held.
std::shared_ptr<ScanSnapshot> takeScanSnapshot(Discovery& discovery, const store::DeviceDatabase& database,
                                               link::Link& link, UserInterface& ui);

}  // namespace corvane::discovery
