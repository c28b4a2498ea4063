// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page's work on the device worker: the scans the page asks for
// (start-up, Scan, Connect, coming back to the page), the database records
// the scan makes (new devices, the network of the local device, records
// without an address), the user's changes to the records (rename, delete,
// sort, column layout) and the snapshots the page draws from, published
// after every refresh of the scan engine and every command. Every entry
// point runs on the worker with the device lock held; the page only posts
// them and hears of the outcome through its outbox. No Qt.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "discovery/scan_snapshot.h"
#include "store/database.h"
#include "ui/device_core.h"
#include "ui/remote_rows.h"

namespace corvane::ui {

inline constexpr int kCreationRefreshPhase = 5;

// What became of a rename.
struct RenameOutcome {
  bool renamed = false;
  std::string macText;
  std::string name;     // as stored
  int recordIndex = 0;  // of the device's record (1-based), 0 when it has none
  std::string refusal;  // why it was refused, in words (empty when renamed)
};

// Where the work's results go. Called on the worker: each hands its result
// to the interface thread and returns.
struct MainPageOutbox {
  std::function<void(std::shared_ptr<const discovery::ScanSnapshot>)> show;
  std::function<void(const RenameOutcome&)> renamed;
};

class MainPageWork : public std::enable_shared_from_this<MainPageWork> {
 public:
  MainPageWork(DeviceCore& core, std::function<std::int64_t()> now, MainPageOutbox outbox);
  MainPageWork(const MainPageWork&) = delete;
  MainPageWork& operator=(const MainPageWork&) = delete;

  // The page's creation: the scan engine's refreshes come here, the
  // database is loaded (a fresh one keeps the layout the list was created
  // with) and scanning starts with the engine's first list at once, which
  // the page shows in one view; without automatic scanning the next full
  // step is forced.
  void start(const store::ColumnLayout& created, bool autoScan);
  // The page goes: the scan engine's refreshes stop coming here.
  void detach();

  // Scan: the upgrade waits for the next upgradable device found, then a rescan.
  void scan(bool autoScan);
  // Connect: the card of the local list's row, then Scan.
  void connectRow(int row, bool autoScan);
  // A full rescan from the first phase, forced even with automatic scanning off.
  void rescanNow(bool autoScan);
  // The page is shown again: the cycle restarts, and without automatic scanning a rescan follows.
  void activate(bool autoScan);
  // The network changed under the page (another page set it): the list starts afresh.
  void networkChange();
  // The scan engine's refresh after a phase, or any page's request for one.
  void refresh(int phase);

  // The user's changes; each ends with a snapshot.
  void rename(const std::string& macText, const std::string& name);
  void deleteRecordOf(const Mac& mac);
  void sortBy(int column);
  void setColumnLayout(const store::ColumnLayout& layout);
  void save();

  // A command of the page begins (commands count in the order posted, and
  // each snapshot says how many have run).
  void commandStarted();
  void publish();

 private:
  bool restartScanning(bool autoScan);
  void countFirstList();
  void rescan(bool autoScan);
  void clearNetwork();
  void selectCard(int row);
  bool localChanged();
  void markSeen();
  store::DeviceDatabase& database() { return core_.database; }
  discovery::Discovery& discovery() { return core_.discovery; }

  struct LocalSeen {
    std::int32_t present = 0;
    std::int32_t deviceType = 0;
    Mac deviceMac{};
    bool operator==(const LocalSeen&) const = default;
  };

  DeviceCore& core_;
  std::function<std::int64_t()> now_;
  MainPageOutbox outbox_;
  std::array<LocalSeen, discovery::kLocalDeviceCount> seen_{};
  std::array<std::int32_t, kRemoteColumnCount> columnSortMemory_{};
  int selectedRow_ = 0;
  bool upgradeEnabled_ = false;
  std::uint32_t networkChanges_ = 0;
  std::uint32_t layoutLoads_ = 0;
  std::uint64_t sequence_ = 0;
  std::uint64_t commandsDone_ = 0;
};

}  // namespace corvane::ui
