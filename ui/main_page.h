// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page: the powerline adapters cabled to this computer's cards (the
// local list), the card to work on, and the remote devices of that card's
// network (the remote list) with names, addresses, rates, quality and
// passwords. Its buttons scan, connect to the chosen card, rename a device in
// place and open the password, add-device and upgrade dialogs.
//
// The page never talks to an adapter nor touches the tables: its scans and
// changes are posted to the device worker (MainPageWork), and it draws only
// from the latest snapshot the worker published, which it keeps showing
// while the worker is busy.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/page.h"
#include "app/device_worker.h"
#include "discovery/local_device.h"
#include "discovery/scan_snapshot.h"
#include "ui/device_core.h"
#include "ui/device_lists.h"
#include "ui/main_page_work.h"
#include "ui/quality_labels.h"
#include "ui/status_line.h"
#include "upgrade/upgrade_services.h"

class QLabel;
class QPushButton;

namespace corvane::ui {

class MainPage;
class PageMailbox;

inline constexpr char kSmallLogoFile[] = "oemSmall.bmp";
inline constexpr char kMainCertFile[] = "cert.bmp";
// The name of the page's scans while they run on the worker.
inline constexpr char kScanOperationName[] = CORVANE_TEXT("Scanning");

// What other subsystems plug into the page. Unset ones do nothing. The
// dialogs get the page: their owner, its remote list and renameIndex.
struct MainPageHooks {
  // "Set Device Password" and "Add Device to Network".
  std::function<void(MainPage& page)> openPasswordDialog;
  std::function<void(MainPage& page)> openAddDeviceDialog;
  // The Turbo "Config & Image" dialog; the AV configuration block read
  // (false when it failed) and the "Enter PIB & NVM files" dialog.
  std::function<void(MainPage& page)> openTurboUpgradeDialog;
  std::function<bool()> readAvConfigBlock;
  std::function<void(MainPage& page)> openAvUpgradeDialog;
  // Rebuilds the Diagnostics page's lists (and the host MAC list).
  std::function<void()> fillDiagnosticsLists;
  // Shows the link quality of a remote station (its row's "Link Quality...").
  std::function<void(const Mac& station)> openLinkQuality;
};

struct MainPageContext {
  DeviceCore& core;
  QString pictureFolder;              // the maker's pictures; the working folder
  std::function<std::int64_t()> now;  // seconds since the epoch; unset: the system's
  MainPageHooks hooks;
};

class MainPage final : public app::Page {
  Q_OBJECT
 public:
  explicit MainPage(MainPageContext context, QWidget* parent = nullptr);
  ~MainPage() override;

  // What other pages ask for; each is posted to the worker.
  void rescanNow();
  void networkChangeRefresh();
  // A snapshot as soon as the worker is free (after a dialog changed the records).
  void refreshDeviceViews(int phase = 0);
  // An upgrade started from this page ended: the result in the status line,
  // and a rescan, since the device reboots.
  void upgradeFinished(upgrade::UpgradeOutcome outcome);
  // Deletes a record (1-based index into the latest snapshot's records) with
  // its device's slot and list row.
  void deleteRecord(int index);
  void saveDatabase();

  // The latest snapshot the page drew from (never null).
  const std::shared_ptr<const discovery::ScanSnapshot>& snapshot() const { return latest_; }

  void onActivated() override;
  void onDeactivated() override;
  void onWindowClosing() override;

  LocalDeviceList* localList() const { return localList_; }
  RemoteDeviceList* remoteList() const { return remoteList_; }
  QLabel* connectionStatus() const { return connectionStatus_; }
  QLabel* deviceCount() const { return deviceCount_; }
  StatusLine* statusLine() const { return statusLine_; }
  QLabel* networkType() const;
  QLabel* scanStatus() const;
  QPushButton* connectButton() const { return connect_; }
  QPushButton* scanButton() const { return scan_; }
  QPushButton* renameButton() const { return rename_; }
  QPushButton* passwordButton() const { return password_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* upgradeButton() const { return upgrade_; }
  int selectedLocalRow() const { return selectedLocalRow_; }
  int selectedRemoteRow() const { return selectedRemoteRow_; }
  // The record being renamed, shared with the password dialog (1-based).
  int renameIndex() const { return renameIndex_; }
  void setRenameIndex(int index) { renameIndex_ = index; }
  DeviceCore& core() const { return core_; }

 protected:
  // Every repaint also rebuilds the Diagnostics page's lists, just after it.
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class PageMailbox;

  void buildControls();
  void createPage();

  // What the worker sends back.
  void showSnapshot(std::shared_ptr<const discovery::ScanSnapshot> snapshot);
  void showWorkerState(const app::WorkerState& state);
  void showRenameOutcome(const RenameOutcome& outcome);
  void showBusy();

  void fillLocalList();
  void showConnectionStatus();
  void showScanStatus();
  void refreshRemoteList();
  void fillDiagnosticsSoon();

  // Posts a change to the worker; its number in the order of commands.
  std::uint64_t command(std::function<void(MainPageWork&)> work);
  // Starts a scan on the worker; false, with the busy box, while another operation runs.
  bool scanOperation(std::function<void(MainPageWork&)> work);

  // Commands.
  void connectClicked();
  void scanClicked();
  void renameClicked();
  void upgradeClicked();
  void columnClicked(int column);
  void columnLayoutChanged();
  void labelEditBegan(int row);
  void labelEditEnded(int row, bool cancelled, const QString& text);
  void applyRename(int row, const QString& text);
  void remoteSelectionChanged();
  void showUpgradeButton();
  StatusFacts statusFacts() const;

  const discovery::CardNetwork& currentNetwork() const { return latest_->currentNetwork(); }
  const discovery::LocalDevice& currentLocal() const { return latest_->currentLocal(); }
  bool autoScanPreference() const;

  MainPageContext context_;
  DeviceCore& core_;
  QualityLabels quality_;
  std::shared_ptr<PageMailbox> mailbox_;
  std::shared_ptr<MainPageWork> work_;
  std::shared_ptr<const discovery::ScanSnapshot> latest_;
  app::WorkerState workerState_;
  int stateObserver_ = 0;  // the worker's number of the page's observer
  std::vector<LocalDeviceList::Row> shownLocalRows_;
  std::uint32_t shownNetworkChanges_ = 0;
  std::uint32_t shownLayoutLoads_ = 0;
  std::uint64_t commandsPosted_ = 0;
  // Changes posted but not yet in a snapshot: shown at once, kept over older snapshots.
  struct PendingName {
    QString name;
    QString before;
    std::uint64_t command = 0;
  };
  std::map<Mac, PendingName> pendingNames_;
  std::map<Mac, std::uint64_t> pendingDeletes_;
  // The latest records with the pending names, while the list reads them.
  std::shared_ptr<store::DeviceDatabase> patchedRecords_;
  bool layoutQueued_ = false;
  int selectedLocalRow_ = 0;
  int selectedRemoteRow_ = 0;
  int renameIndex_ = 0;
  bool savedScanState_ = false;
  bool shown_ = false;  // the page is the selected tab
  bool diagnosticsQueued_ = false;

  LocalDeviceList* localList_ = nullptr;
  RemoteDeviceList* remoteList_ = nullptr;
  QLabel* connectionStatus_ = nullptr;
  QLabel* deviceCount_ = nullptr;
  StatusLine* statusLine_ = nullptr;
  QPushButton* connect_ = nullptr;
  QPushButton* upgrade_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* password_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* scan_ = nullptr;
};

}  // namespace corvane::ui
