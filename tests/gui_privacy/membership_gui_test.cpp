// SPDX-License-Identifier: GPL-3.0-or-later
// The whole GUI path on the simulated home network: passwords entered from
// the Main page's "Enter Password", a private network made on the Privacy
// page with "Set All Devices" (both on the device worker), the results on
// the status line, and the Main page listing the stations that followed.
#include <gtest/gtest.h>

// Before Qt: the simulator's headers use the word Qt takes for its slots.
#include "gui_main/main_page_bench.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "security/membership_gui.h"
#include "security/password_dialog.h"
#include "security/privacy_page.h"
#include "ui/remote_rows.h"

namespace corvane::test {
namespace {

// Answers the next modal "Set Device Password" with a password.
void answerPasswordDialog(const std::string& password) {
  QTimer::singleShot(0, [password] {
    auto* dialog = qobject_cast<security::PasswordDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "the dialog is open";
    dialog->passwordEdit()->setText(QString::fromStdString(password));
    dialog->submit();
  });
}

// Selects the row and enters, through the Main page's dialog, the password
// the simulated device of that row has; returns the device and the password.
std::pair<Mac, std::string> enterRowPassword(MainPageBench& bench, security::MembershipGui& gui, int row) {
  ui::RemoteDeviceList& list = *bench.page().remoteList();
  list.setCurrentItem(list.topLevelItem(row));
  const Mac mac = *parseMac(list.macTextOfRow(row).toStdString());
  std::string password;
  for (const auto& info : bench.network().scenario().deviceInfo())
    if (info.mac == mac) password = info.password;
  answerPasswordDialog(password);
  bench.page().passwordButton()->click();
  gui.runner().waitUntilDone();
  return {mac, password};
}

TEST(MembershipGui, PasswordsFromTheMainPageThenSetAllDevicesFromThePrivacyPage) {
  TempDir folder;
  std::unique_ptr<security::MembershipGui> gui;
  ui::MainPageHooks hooks;
  hooks.openPasswordDialog = [&gui](ui::MainPage& page) { gui->openPasswordDialog(page); };
  MainPageBench bench(folder, "home-av", nullptr, hooks);
  bench.fullSteps(1);
  gui = std::make_unique<security::MembershipGui>(*bench.session, *bench.core);
  ui::MainPage& main = bench.page();
  ui::RemoteDeviceList& list = *main.remoteList();
  ASSERT_EQ(list.topLevelItemCount(), 3);

  const int passwordSection = list.sectionOfColumn(ui::kPasswordColumn);
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    const std::string password = enterRowPassword(bench, *gui, row).second;
    bench.settle();  // the list draws the password from the worker's next snapshot
    EXPECT_EQ(list.topLevelItem(row)->text(passwordSection).toStdString(), ui::maskPassword(password));
  }
  EXPECT_TRUE(bench.ui.messages().empty()) << "AV passwords are stored without a check";

  std::unique_ptr<app::Page> privacy(gui->privacyPageFactory([&main] { main.networkChangeRefresh(); },
                                                             [&main] { return main.snapshot(); })(nullptr));
  auto* page = static_cast<security::PrivacyPage*>(privacy.get());
  page->nameEdit()->setText("Demo Private");
  page->allDevicesButton()->click();
  gui->runner().waitUntilDone();

  const security::KeyBlock key = security::deriveNetworkMembershipKey("Demo Private");
  for (const auto& info : bench.network().scenario().deviceInfo())
    EXPECT_EQ(bench.network().scenario().avDevice(info.mac)->nmk(), key) << formatMac(info.mac);
  EXPECT_EQ(bench.ui.messages().back().text, "All Devices are successfully added to the network.");

  // The scan finds the stations again, now on the private network.
  bench.fullSteps(2);
  EXPECT_EQ(list.topLevelItemCount(), 3);
  EXPECT_EQ(bench.text(main.networkType()), "Network: Demo Private (private)");
  privacy.reset();
  gui.reset();
}

// The ThreadSanitizer tree runs this one with the worker ticking on its own:
// passwords go through the worker's operation while its scan runs beside it,
// and the page reads nothing but the snapshots.
TEST(MembershipGui, PasswordsEnteredWhileTheWorkerScansOnItsOwnTicksAreStored) {
  TempDir folder;
  store::Preferences prefs = store::defaultPreferences();
  prefs.scanPeriod = 2;  // ticks of 2 ms
  std::unique_ptr<security::MembershipGui> gui;
  ui::MainPageHooks hooks;
  hooks.openPasswordDialog = [&gui](ui::MainPage& page) { gui->openPasswordDialog(page); };
  MainPageBench bench(folder, "home-av", &prefs, hooks);
  bench.fullSteps(1);
  gui = std::make_unique<security::MembershipGui>(*bench.session, *bench.core);
  ui::RemoteDeviceList& list = *bench.page().remoteList();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  bench.core->worker.setManualTicks(false);

  std::vector<std::pair<Mac, std::string>> entered;
  for (int round = 0; round < 6; ++round) {
    entered.push_back(enterRowPassword(bench, *gui, round % list.topLevelItemCount()));
    QApplication::processEvents();
  }
  bench.core->worker.setManualTicks(true);
  bench.settle();

  for (const auto& [mac, password] : entered) {
    const int index = bench.core->database.findRecordByMac(mac);
    ASSERT_NE(index, 0) << formatMac(mac);
    EXPECT_EQ(discovery::fixedText(bench.core->database.record(index - 1).devicePassword), password);
  }
  EXPECT_TRUE(bench.ui.messages().empty());
  gui.reset();
}

}  // namespace
}  // namespace corvane::test
