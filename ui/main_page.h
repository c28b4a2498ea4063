// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page: the powerline adapters cabled to this computer's cards (the
// local list), the card to work on, and the remote devices of that card's
// network (the remote list) with names, addresses, rates, quality and
// passwords. Its buttons scan, connect to the chosen card, rename a device in
// place and open the password, add-device and upgrade dialogs. The scan
// engine calls its refresh during and after every scan cycle.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "app/page.h"
#include "discovery/local_device.h"
#include "ui/device_core.h"
#include "ui/device_lists.h"
#include "ui/quality_labels.h"
#include "ui/status_line.h"
#include "upgrade/upgrade_services.h"

class QLabel;
class QPushButton;

namespace corvane::ui {

class MainPage;

inline constexpr char kSmallLogoFile[] = "oemSmall.bmp";
inline constexpr char kMainCertFile[] = "cert.bmp";
inline constexpr int kMissesTillDrop = 3;  // full steps a silent device stays listed
inline constexpr int kCreationRefreshPhase = 5;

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

  // The operations other pages and the scan engine call.
  void rescanNow();
  bool restartScanning();
  void networkChangeRefresh();
  void selectCardFromList();
  void showConnectionStatus();
  void showScanStatus(int phase);
  void refreshDeviceViews(int phase);
  void fillLocalList();
  void saveDatabase();
  // An upgrade started from this page ended: the result in the status line,
  // and a rescan, since the device reboots.
  void upgradeFinished(upgrade::UpgradeOutcome outcome);
  // deleteRecord of the lists, with this page's remote list.
  void deleteRecord(int index);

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
  struct LocalSnapshot {
    std::int32_t present = 0;
    std::int32_t deviceType = 0;
    Mac deviceMac{};
    bool operator==(const LocalSnapshot&) const = default;
  };

  void buildControls();
  void wireDiscovery();
  void createPage();
  void loadDatabase();

  // Commands.
  void connectClicked();
  void scanClicked();
  void renameClicked();
  void upgradeClicked();
  void columnClicked(int column, bool remote);
  void labelEditBegan(int row);
  void labelEditEnded(int row, bool cancelled, const QString& text);
  void applyRename(int row, const QString& text);
  void remoteSelectionChanged();
  void showUpgradeButton();
  StatusFacts statusFacts();

  // A frame exchange from the user-interface thread: runs `work` with the
  // device lock when it is free, else tells the user a worker is busy.
  bool withDeviceLock(const std::function<void()>& work);
  bool localChanged();
  discovery::CardNetwork& currentNetwork();
  const discovery::LocalDevice& currentLocal() const;
  bool autoScanPreference() const;

  MainPageContext context_;
  DeviceCore& core_;
  QualityLabels quality_;
  std::array<std::int32_t, kRemoteColumnCount> columnSortMemory_{};
  std::array<LocalSnapshot, discovery::kLocalDeviceCount> snapshot_{};
  int selectedLocalRow_ = 0;
  int selectedRemoteRow_ = 0;
  int renameIndex_ = 0;
  bool savedScanState_ = false;
  bool shown_ = false;  // the page is the selected tab
  int lastPhase_ = kCreationRefreshPhase;  // of the scan status shown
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
