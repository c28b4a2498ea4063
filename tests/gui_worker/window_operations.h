// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's operations on the whole window, as a user makes them: a click
// on the page's button, then the dialog it opens filled in and accepted by
// a DialogAnswerer, which watches the screen for it from the event loop (so
// that it answers a dialog shown through exec() as well as one shown
// modeless). Each operation comes with what shows that it took effect on
// the simulated adapters or the screen. Shared by the interface-thread test
// and the benchmarks; no test framework here.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mac.h"
#include "platform/scripted_user_interface.h"
#include "security/add_device_dialog.h"
#include "security/password_dialog.h"
#include "security/privacy_page.h"
#include "sim/scenario.h"
#include "ui/device_lists.h"
#include "ui/main_page.h"
#include "ui/program_window.h"
#include "ui/remote_rows.h"
#include "upgrade/av_files_dialog.h"

namespace corvane::test {

inline constexpr Mac kNeighbour{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x05};
inline constexpr char kNeighbourPassword[] = "NBZE-WQJA-LHPT-CVRY";
inline constexpr Mac kHp1Neighbour{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x05};
inline constexpr char kHp1NeighbourPassword[] = "HPLC-NEXT-DOOR-0005";

// An AV local device and a station, and a neighbour's adapter on another network.
inline constexpr char kAvNeighbourScenario[] = R"({"name": "av-neighbour", "cards": [{}], "devices": [
  {"family": "av", "mac": "00:B0:52:5C:A0:01", "chip": "INT6400", "password": "KQWJ-RMTB-HZEX-PLNA", "card": 0},
  {"family": "av", "mac": "00:B0:52:5C:A0:02", "chip": "INT6400", "password": "DVGH-XSYC-MUFR-TKLB"},
  {"family": "av", "mac": "00:B0:52:5C:A0:05", "chip": "INT6400", "password": "NBZE-WQJA-LHPT-CVRY",
   "network": "Next Door"}],
  "rates": [{"from": "00:B0:52:5C:A0:01", "to": "00:B0:52:5C:A0:02", "mbps": 150}]})";

// The same with HomePlug 1.0 adapters.
inline constexpr char kHp1NeighbourScenario[] = R"({"name": "hp1-neighbour", "cards": [{}], "devices": [
  {"family": "hp1", "mac": "00:0B:3B:4E:10:01", "password": "HPLC-LOCL-PASS-0001", "card": 0},
  {"family": "hp1", "mac": "00:0B:3B:4E:10:02", "password": "HPLC-RMTE-PASS-0002"},
  {"family": "hp1", "mac": "00:0B:3B:4E:10:05", "password": "HPLC-NEXT-DOOR-0005", "network": "Next Door"}],
  "rates": [{"from": "00:0B:3B:4E:10:01", "to": "00:0B:3B:4E:10:02", "mbps": 14}]})";

// Fills in and accepts the dialogs it is told to expect, in order, each one
// once, as soon as it is shown.
class DialogAnswerer {
 public:
  DialogAnswerer() {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
  }

  // The next shown dialog of type D gets `fill`, then its OK.
  template <typename D>
  void expect(std::function<void(D&)> fill) {
    expected_.push_back([fill = std::move(fill)](QDialog& dialog) {
      auto* typed = qobject_cast<D*>(&dialog);
      if (!typed) return false;
      fill(*typed);
      return true;
    });
  }
  bool allAnswered() const { return expected_.empty(); }
  // Drops what is still expected (the dialog was refused before it showed).
  void forget() { expected_.clear(); }

  // The accepting button of a dialog's button box, else accept().
  static void pressOk(QDialog& dialog) {
    for (auto* box : dialog.findChildren<QDialogButtonBox*>())
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isEnabled()) {
          button->click();
          return;
        }
    dialog.accept();
  }

 private:
  void look() {
    if (expected_.empty() || looking_) return;
    looking_ = true;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (!dialog || !dialog->isVisible() || expected_.empty()) continue;
      if (std::find(answered_.begin(), answered_.end(), dialog) != answered_.end()) continue;
      if (!expected_.front()(*dialog)) continue;
      answered_.push_back(dialog);
      expected_.pop_front();
      // Later: the fill may have opened nothing yet, and OK may run a nested loop.
      QPointer<QDialog> shown(dialog);
      QTimer::singleShot(0, [shown] {
        if (shown) pressOk(*shown);
      });
      break;
    }
    looking_ = false;
  }

  QTimer timer_;
  std::deque<std::function<bool(QDialog&)>> expected_;
  std::vector<QPointer<QDialog>> answered_;
  bool looking_ = false;
};

inline void selectTab(ui::ProgramWindow& program, const QString& title) {
  QTabWidget* tabs = program.window().tabWidget();
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == title) tabs->setCurrentIndex(i);
}

template <typename P>
P* pageNamed(ui::ProgramWindow& program, const QString& title) {
  selectTab(program, title);
  return dynamic_cast<P*>(program.window().page(program.window().tabWidget()->currentIndex()));
}

// The Main page's remote row that shows the station; -1 when none does.
inline int remoteRowOf(ui::MainPage& page, const Mac& station) {
  ui::RemoteDeviceList& list = *page.remoteList();
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    if (parseMac(list.macTextOfRow(row).toStdString()) == station) return row;
  return -1;
}

// Whether the Main page lists every remote station the scenario puts on the local device's network.
inline bool listsStations(ui::MainPage& page, const std::vector<Mac>& stations) {
  for (const Mac& station : stations)
    if (remoteRowOf(page, station) < 0) return false;
  return true;
}

inline bool shown(const ScriptedUserInterface& ui, const std::string& text) {
  for (const auto& m : ui.messages())
    if (m.text == text) return true;
  return false;
}

// "Enter Password" for the station's row with the password; false when the page does not list it.
inline bool enterPassword(ui::MainPage& page, DialogAnswerer& answerer, const Mac& station,
                          const std::string& password) {
  const int row = remoteRowOf(page, station);
  if (row < 0) return false;
  page.remoteList()->setCurrentItem(page.remoteList()->topLevelItem(row));
  answerer.expect<security::PasswordDialog>([password](security::PasswordDialog& dialog) {
    dialog.passwordEdit()->setText(QString::fromStdString(password));
  });
  page.passwordButton()->click();
  return true;
}

// "Add Device" with a name and the device's password.
inline void addDevice(ui::MainPage& page, DialogAnswerer& answerer, const std::string& name,
                      const std::string& password) {
  answerer.expect<security::AddDeviceDialog>([name, password](security::AddDeviceDialog& dialog) {
    dialog.nameEdit()->setText(QString::fromStdString(name));
    dialog.passwordEdit()->setText(QString::fromStdString(password));
  });
  page.addButton()->click();
}

// The Privacy page's "Set All Devices" with a network name; the question before it is answered OK.
inline void setAllDevices(ui::ProgramWindow& program, const std::string& networkName) {
  auto* privacy = pageNamed<security::PrivacyPage>(program, "Privacy");
  if (!privacy) return;
  privacy->nameEdit()->setText(QString::fromStdString(networkName));
  privacy->allDevicesButton()->click();
}

// "Upgrade Firmware" of the AV local device with a parameter block and a firmware file.
inline void upgradeAvLocalDevice(ui::MainPage& page, DialogAnswerer& answerer, const std::string& pibPath,
                                 const std::string& nvmPath) {
  answerer.expect<upgrade::AvFilesDialog>([pibPath, nvmPath](upgrade::AvFilesDialog& dialog) {
    dialog.pibEdit()->setText(QString::fromStdString(pibPath));
    dialog.nvmEdit()->setText(QString::fromStdString(nvmPath));
  });
  page.upgradeButton()->click();
}

// The scenario's remote stations: the devices not cabled to a card.
inline std::vector<Mac> remoteStations(sim::SimulatedNetwork& network) {
  std::vector<Mac> out;
  for (const auto& info : network.scenario().deviceInfo())
    if (info.card < 0) out.push_back(info.mac);
  return out;
}

// The remote stations on the local device's network at the start: the ones the Main page lists.
inline std::vector<Mac> stationsOnLocalNetwork(sim::SimulatedNetwork& network) {
  const auto& scenario = network.scenario();
  const auto local = scenario.device(scenario.deviceInfo()[0].mac);
  std::vector<Mac> out;
  for (const auto& info : scenario.deviceInfo())
    if (info.card < 0 && scenario.device(info.mac)->networkKey() == local->networkKey()) out.push_back(info.mac);
  return out;
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string passwordOf(sim::SimulatedNetwork& network, const Mac& mac) {
  for (const auto& info : network.scenario().deviceInfo())
    if (info.mac == mac) return info.password;
  return {};
}

}  // namespace corvane::test
