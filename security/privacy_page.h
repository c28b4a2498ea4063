// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy page: a private network name, applied to the local device
// alone or to every device whose password has been entered, or the public
// default name filled in. What talks to the adapters runs as an operation
// on the device worker behind its progress dialog ("Set All Devices" can be
// cancelled between two devices); while another operation runs or holds the
// device lock, the buttons are refused with a message instead of waiting.
#include "discovery/scan_snapshot.h"
#include "platform/translatable.h"
#include <functional>
#include <memory>
#include <string>

#include "app/page.h"
#include "platform/user_interface.h"
#include "security/key_setting.h"
#include "security/privacy.h"
#include "store/database.h"
#include "ui/operation_runner.h"

class QLineEdit;
class QPushButton;

namespace corvane::security {

// The name box holds network names only: this goes in a box of its own.
inline constexpr char kScanningDefaultNameText[] =
    CORVANE_TEXT("The adapter on this computer has not answered yet. Please click again in a few seconds.");

struct PrivacyPageServices {
  KeySetting* keys = nullptr;
  store::DeviceDatabase* database = nullptr;
  UserInterface* ui = nullptr;
  // Runs the page's operations on the device worker.
  ui::OperationRunner* runner = nullptr;
  // Turns automatic scanning on or off and returns whether it was on.
  std::function<bool(bool on)> setAutoScan;
  // The Main page's network-change refresh; unset: nothing.
  std::function<void()> networkChangeRefresh;
  // An operation's outcome in words, for the status line; unset: nothing.
  std::function<void(const std::string& result)> tellResult;
  // What the page reads of the device layers: the Main page's latest
  // snapshot (the live tables are the worker's). Unset: a snapshot of the
  // live tables taken on the spot, for callers with no worker beside them.
  std::function<std::shared_ptr<const discovery::ScanSnapshot>()> snapshot;
};

// The operations' names: their progress dialogs' titles.
inline constexpr char kSetLocalOnlyOperation[] = CORVANE_TEXT("Set Local Device Only");
inline constexpr char kSetAllDevicesOperation[] = CORVANE_TEXT("Set All Devices");
inline constexpr char kDefaultNameOperation[] = CORVANE_TEXT("Public Network Name");
inline constexpr char kDefaultNameStep[] = CORVANE_TEXT("Asking the local device for its kind");

class PrivacyPage final : public app::Page {
  Q_OBJECT
 public:
  explicit PrivacyPage(PrivacyPageServices services, QWidget* parent = nullptr);

  void onActivated() override;

  QLineEdit* nameEdit() const { return nameEdit_; }
  QPushButton* defaultButton() const { return defaultButton_; }
  QPushButton* localOnlyButton() const { return localOnlyButton_; }
  QPushButton* allDevicesButton() const { return allDevicesButton_; }
  // An operation started on this page or elsewhere has not ended yet.
  bool operationRunning() const { return services_.runner->running(); }

 private:
  struct Applied;

  void useDefaultName();
  void showDefaultName(const char* name);
  void applyName(bool allDevices);
  void applied(const std::shared_ptr<Applied>& result, bool scanWasOn);
  // The latest snapshot's card network name, when its local device is present.
  void showCardNetworkName();
  std::shared_ptr<const discovery::ScanSnapshot> latest() const;

  PrivacyPageServices services_;
  QLineEdit* nameEdit_ = nullptr;
  QPushButton* defaultButton_ = nullptr;
  QPushButton* localOnlyButton_ = nullptr;
  QPushButton* allDevicesButton_ = nullptr;
};

}  // namespace corvane::security
