// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_page_work.h"

#include <algorithm>
#include <ctime>

#include "discovery/record_new_devices.h"
#include "security/device_password.h"
#include "ui/device_records.h"

namespace corvane::ui {

MainPageWork::MainPageWork(DeviceCore& core, std::function<std::int64_t()> now, MainPageOutbox outbox)
    : core_(core), now_(std::move(now)), outbox_(std::move(outbox)) {
  if (!now_) now_ = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

void MainPageWork::start(const store::ColumnLayout& created, bool autoScan) {
  auto& services = discovery().services;
  // The engine calls these on the worker; they keep the work alive until detach().
  const auto self = shared_from_this();
  services.refreshDeviceViews = [self](int phase) { self->refresh(phase); };
  services.networkChangeRefresh = [self] { self->clearNetwork(); };
  services.enableUpgradeButton = [self](bool enabled) { self->upgradeEnabled_ = enabled; };
  database().remoteList.applyColumnLayout = [self](const store::ColumnLayout&) { ++self->layoutLoads_; };
  database().remoteList.captureColumnLayout = nullptr;  // the page sends its layout as it changes

  // The layout as created is what a fresh database keeps.
  database().setColumnLayout(created);
  core_.stack.loadDatabase();
  restartScanning(autoScan);
  countFirstList();
  core_.session.autoScan().setAutoScan(autoScan);
  // The engine has just started: without automatic scanning, its next full step is forced.
  if (!autoScan) core_.session.autoScan().raiseForceScan();
  selectCard(selectedRow_);
  // One view of the first list, with its count.
  refresh(kCreationRefreshPhase);
}

void MainPageWork::detach() {
  auto& services = discovery().services;
  services.refreshDeviceViews = nullptr;
  services.networkChangeRefresh = nullptr;
  services.enableUpgradeButton = nullptr;
  database().remoteList = {};
  outbox_ = {};
}

// ---- scans ----

bool MainPageWork::restartScanning(bool autoScan) {
  clearNetwork();
  return core_.stack.startScanEngine(autoScan);
}

// The engine's first start asked for the stations and their rates at once:
// the devices it heard count as present from the first view, before the
// first full step counts them.
void MainPageWork::countFirstList() {
  discovery::CardNetwork& card = discovery().currentNetwork();
  const Mac& localMac = discovery().localDevice(discovery().currentCard()).deviceMac;
  card.presentCount = static_cast<std::int32_t>(std::count_if(
      card.remotes.begin(), card.remotes.end(), [&](const discovery::RemoteDevice& device) {
        return device.present && device.mac != kZeroMac && device.mac != localMac;
      }));
}

void MainPageWork::rescan(bool autoScan) {
  core_.session.autoScan().raiseForceScan();
  restartScanning(autoScan);
  clearNetwork();
}

void MainPageWork::rescanNow(bool autoScan) {
  rescan(autoScan);
  publish();
}

void MainPageWork::scan(bool autoScan) {
  upgradeEnabled_ = false;
  rescanNow(autoScan);
}

void MainPageWork::connectRow(int row, bool autoScan) {
  selectCard(row);
  scan(autoScan);
}

void MainPageWork::activate(bool autoScan) {
  discovery().startScanning();
  if (!autoScan)
    rescanNow(autoScan);
  else
    publish();
}

void MainPageWork::networkChange() {
  clearNetwork();
  publish();
}

// The network of the current card is not what the list showed: every device
// waits for its next answer, and the local device's record takes the network.
void MainPageWork::clearNetwork() {
  discovery::CardNetwork& card = discovery().currentNetwork();
  card.presentCount = 0;
  for (auto& device : card.remotes) {
    device.present = 0;
    device.rates.currentMbps = 0;
    device.missesLeft = 0;
  }
  purgeEmptyRecords(database());
  if (store::DeviceRecord* local = database().recordAt(database().findRecordByMac(card.localMac))) {
    discovery::setFixedText(local->recordNetworkName, discovery::fixedText(card.networkName));
    std::copy(card.networkKey.begin(), card.networkKey.end(), local->recordKey.begin());
  }
  save();
  ++networkChanges_;
}

void MainPageWork::refresh(int phase) {
  (void)phase;
  discovery::CardNetwork& card = discovery().currentNetwork();
  if (card.localPresent) discovery::recordNewDevices(database(), card, discovery().unansweredStations());
  if (localChanged()) {
    selectCard(selectedRow_);
    clearNetwork();
  }
  if (discovery().localDevice(discovery().currentCard()).present) markSeen();
  publish();
}

// The card of the local list's row: the row-th card with a local device; a
// row the list no longer has is its first.
void MainPageWork::selectCard(int row) {
  int present = 0;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) present += discovery().localDevice(card).present ? 1 : 0;
  selectedRow_ = row >= 0 && row < present ? row : 0;
  int counted = 0;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    if (!discovery().localDevice(card).present) continue;
    if (counted++ != selectedRow_) continue;
    core_.stack.selectCard(card);
    break;
  }
}

bool MainPageWork::localChanged() {
  bool changed = false;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = discovery().localDevice(card);
    const LocalSeen now{local.present, local.deviceType, local.deviceMac};
    if (seen_[static_cast<std::size_t>(card)] == now) continue;
    seen_[static_cast<std::size_t>(card)] = now;
    changed = true;
  }
  return changed;
}

// The records of the devices the list shows learn where and when they were seen.
void MainPageWork::markSeen() {
  const discovery::CardNetwork& card = discovery().currentNetwork();
  const Mac& localMac = discovery().localDevice(discovery().currentCard()).deviceMac;
  for (const discovery::RemoteDevice& device : card.remotes) {
    if (!device.present || device.mac == kZeroMac || device.mac == localMac) continue;
    store::DeviceRecord* record = database().recordAt(database().findRecordByMac(device.mac));
    if (!record) continue;
    discovery::setFixedText(record->recordNetworkName, discovery::fixedText(card.networkName));
    record->lastSeenTime = now_();
  }
}

// ---- the user's changes ----

void MainPageWork::rename(const std::string& macText, const std::string& name) {
  RenameOutcome outcome;
  outcome.macText = macText;
  outcome.name = name;
  // Checked here, against the records as they are, whatever the page saw.
  if (const store::DeviceRecord* holder = database().recordAt(database().findRecordByName(name))) {
    outcome.refusal = security::nameTakenText(name, formatMac(holder->recordMac));
  } else {
    int index = database().findRecordByMacText(macText);
    store::DeviceRecord* record = database().recordAt(index);
    // A device listed without a record gets one with the new name.
    if (!record) {
      store::DeviceRecord fresh;
      fresh.recordMac = parseMac(macText).value_or(kZeroMac);
      index = database().appendRecord(fresh);
      record = database().recordAt(index);
    }
    if (record) {
      discovery::setFixedText(record->recordName, name);
      save();
      outcome.renamed = true;
      outcome.recordIndex = index;
    }
  }
  if (outbox_.renamed) outbox_.renamed(outcome);
  publish();
}

void MainPageWork::deleteRecordOf(const Mac& mac) {
  ui::deleteRecord(database(), discovery().currentNetwork(), database().findRecordByMac(mac), nullptr);
  publish();
}

void MainPageWork::sortBy(int column) {
  SortState{database().sortColumn, database().sortDirection, columnSortMemory_}.columnClicked(column);
  publish();
}

void MainPageWork::setColumnLayout(const store::ColumnLayout& layout) { database().setColumnLayout(layout); }

void MainPageWork::save() { core_.stack.saveDatabase(); }

void MainPageWork::commandStarted() { ++commandsDone_; }

void MainPageWork::publish() {
  auto snapshot = discovery::takeScanSnapshot(discovery(), database(), core_.session.link(), core_.session.ui());
  snapshot->selectedLocalRow = selectedRow_;
  snapshot->upgradeEnabled = upgradeEnabled_;
  snapshot->networkChanges = networkChanges_;
  snapshot->layoutLoads = layoutLoads_;
  snapshot->commandsDone = commandsDone_;
  snapshot->sequence = ++sequence_;
  if (outbox_.show) outbox_.show(std::move(snapshot));
}

}  // namespace corvane::ui
