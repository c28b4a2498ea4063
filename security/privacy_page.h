// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy page: a private network name, applied to the local device
// alone or to every device whose password has been entered, or the public
// default name filled in. "Set All Devices" runs on a worker thread; while
// it (or any other operation) holds the device lock, the buttons are
// refused with a message instead of waiting.
#include "platform/translatable.h"
#include <functional>
#include <string>

#include "app/page.h"
#include "platform/user_interface.h"
#include "security/key_setting.h"
#include "security/privacy.h"
#include "store/database.h"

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
  // Turns automatic scanning on or off and returns whether it was on.
  std::function<bool(bool on)> setAutoScan;
  // The Main page's network-change refresh; unset: nothing.
  std::function<void()> networkChangeRefresh;
};

class PrivacyPage final : public app::Page {
  Q_OBJECT
 public:
  explicit PrivacyPage(PrivacyPageServices services, QWidget* parent = nullptr);
  // Halts a running "Set All Devices" and waits for it, serving its calls.
  ~PrivacyPage() override;

  void onActivated() override;

  QLineEdit* nameEdit() const { return nameEdit_; }
  QPushButton* defaultButton() const { return defaultButton_; }
  QPushButton* localOnlyButton() const { return localOnlyButton_; }
  QPushButton* allDevicesButton() const { return allDevicesButton_; }
  bool workerRunning() const { return worker_.running(); }
  // Serves queued calls until the worker is done, then joins it.
  void waitForWorker();

 private:
  void useDefaultName();
  void applyName(bool allDevices);
  void startAllDevices(const std::string& name);
  void showCardNetworkName();
  bool localPresent() const;

  PrivacyPageServices services_;
  QLineEdit* nameEdit_ = nullptr;
  QPushButton* defaultButton_ = nullptr;
  QPushButton* localOnlyButton_ = nullptr;
  QPushButton* allDevicesButton_ = nullptr;
  AllDevicesWorker worker_;
};

}  // namespace corvane::security
