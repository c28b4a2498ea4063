// SPDX-License-Identifier: GPL-3.0-or-later
// The Main page on simulated networks: what it shows on a first start, the
// status texts, renaming, connecting to another card, leaving and coming
// back, and devices that drop off the network and return.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "main_page_bench.h"
#include "ui/remote_rows.h"
#include "ui/status_line.h"

namespace corvane::ui {
namespace {

using test::MainPageBench;
using test::TempDir;

// The adapter the home-av scenario attaches to this computer. It stands in the local list and
// never among the remote rows, so the first remote row is kStation2.
const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kStation2{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};

// Reads one column from top to bottom in the order shown. The column number goes through
// sectionOfColumn first, because a column's number and its section in the view need not be the
// same.
QStringList column(const RemoteDeviceList& list, int number) {
  QStringList texts;
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    texts << list.topLevelItem(row)->text(list.sectionOfColumn(number));
  return texts;
}

int rows(const MainPageBench& bench) { return bench.page().remoteList()->topLevelItemCount(); }

// findRecordByMac counts from 1 and gives 0 for a device without a record, while record() counts
// from 0. Index 2 therefore reads record(1), and an unknown address gives an empty string.
std::string recordName(const store::DeviceDatabase& database, const Mac& mac) {
  const int index = database.findRecordByMac(mac);
  return index ? std::string(discovery::fixedText(database.record(index - 1).recordName)) : "";
}

// An AV network with the given number of remote stations, all at 100 Mbps.
std::string avNetwork(int remotes) {
  // The local device is the one with a "card" entry. The remotes leave it out, as they are reached
  // over the powerline.
  std::string devices = R"({"family":"av","mac":"00:B0:52:5C:B0:01","password":"LOCAL-PASSWORD-0001","card":0})";
  std::string rates;
  for (int i = 0; i < remotes; ++i) {
    // The digit completes the last address byte, so i = 1 gives 00:B0:52:5C:B0:11. That holds for
    // up to ten remotes; an i of 10 would make three digits and no valid address.
    const std::string mac = "00:B0:52:5C:B0:1" + std::to_string(i);
    devices += R"(,{"family":"av","mac":")" + mac + R"(","password":"REMOTE-PASSWORD-000)" + std::to_string(i) + "\"}";
    // The first rate takes no comma before it. The device entries above always do, because the
    // local device already opens their list.
    rates += std::string(i ? "," : "") + R"({"from":"00:B0:52:5C:B0:01","to":")" + mac + R"(","mbps":100})";
  }
  return R"({"name":"count","cards":[{}],"devices":[)" + devices + R"(],"rates":[)" + rates + "]}";
}

TEST(MainPage, FirstStartOnTheHomeNetworkListsTheDevicesWithRates) {
  TempDir folder;
  MainPageBench bench(folder, "home-av");
  MainPage& page = bench.page();
  // The first list comes with the start, before any tick of the timer, in
  // one view whose count says what the list shows.
  EXPECT_EQ(bench.core->discovery.tickCount(), 0);
  EXPECT_EQ(rows(bench), 3);
  EXPECT_EQ(page.deviceCount()->text(), "3 Powerline Devices detected:");
  EXPECT_EQ(page.connectionStatus()->text(), "Connected to HomePlug AV Device");
  ASSERT_EQ(page.localList()->topLevelItemCount(), 1);
  EXPECT_EQ(page.localList()->topLevelItem(0)->text(1), "00:B0:52:5C:A0:01");

  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3 && page.scanStatus()->text() == "Scanning automatically"; }));
  const RemoteDeviceList& list = *page.remoteList();
  // A listed device's record learns where and when it was seen.
  const store::DeviceRecord& second = bench.core->database.record(bench.core->database.findRecordByMac(kStation2) - 1);
  EXPECT_EQ(discovery::fixedText(second.recordNetworkName), "HomePlugAV");
  EXPECT_EQ(second.lastSeenTime, 1'700'000'000);
  // The local device took the first name at the first full step.
  EXPECT_EQ(recordName(bench.core->database, kLocal), "Device 1");
  EXPECT_EQ(column(list, kNameColumn), QStringList({"Device 2", "Device 3", "Device 4"}));
  EXPECT_EQ(column(list, kRateColumn), QStringList({"200.00", "132.00", "80.00"}));
  EXPECT_EQ(page.deviceCount()->text(), "3 Powerline Devices detected:");
  EXPECT_EQ(page.networkType()->text(), "Network: HomePlugAV (public)");
  EXPECT_FALSE(page.upgradeButton()->isHidden());
  EXPECT_TRUE(page.upgradeButton()->isEnabled());  // an AV local device can be upgraded

  EXPECT_EQ(bench.ui.busyDepth(), 0);  // every wait cursor was taken back
  bench.selectTab("Privacy");  // leaving the page writes the database
  EXPECT_TRUE(std::filesystem::exists(folder.file("Corvane Utility.data")));
}

// What the page could not read is said in a box: a FIFO in place of the
// vendor table, and a database that is kept aside because it was damaged.
TEST(MainPage, UnreadableFilesAreToldInABox) {
  TempDir folder;
  // A plain blocking open of a FIFO for reading does not return while there is no writer. That
  // start-up finishes at all is thus part of the test, besides the message.
  ASSERT_EQ(::mkfifo(folder.file("OUIList.txt").c_str(), 0644), 0);
  // Both files must be in place before the bench is built, because the page reads them while the
  // program starts.
  test::writeBytes(folder.file("Corvane Utility.data"), std::vector<std::uint8_t>(10, 0xFF));
  MainPageBench bench(folder, "home-av");
  bool vendorsTold = false, databaseTold = false;
  // The whole list of messages is searched and the hits are added up, so neither the order of the
  // two boxes nor a further box decides the result.
  for (const auto& message : bench.ui.messages()) {
    vendorsTold |= message.text.find("The vendor table") != std::string::npos &&
                   message.text.find("not a regular file") != std::string::npos;
    // The check ends at "damaged-", which leaves the rest of the kept file's name open.
    databaseTold |= message.text.find("kept in " + folder.file("Corvane Utility.data.damaged-")) != std::string::npos;
  }
  EXPECT_TRUE(vendorsTold);
  EXPECT_TRUE(databaseTold);
}

TEST(MainPage, DeviceCountSaysDeviceOrDevices) {
  const struct {
    int remotes;
    const char* text;
  } cases[] = {{1, "1 Powerline Device detected:"}, {2, "2 Powerline Devices detected:"},
               {0, "0 Powerline Devices detected:"}};
  for (const auto& c : cases) {
    // A new folder for each case keeps the database of one network from adding records to the
    // next.
    TempDir folder;
    MainPageBench bench(folder, avNetwork(c.remotes));
    // One full step runs until the scan phase has left 0 and come back to it. After two of them
    // the list and the count must both agree with the number of remotes.
    bench.fullSteps(2);
    EXPECT_EQ(bench.page().deviceCount()->text(), c.text) << c.remotes;
    EXPECT_EQ(rows(bench), c.remotes);
  }
}

TEST(MainPage, NetworkTypeComparesTheNameWithTheFamilysPublicName) {
  const struct {
    const char* scenario;
    const char* networkName;
    const char* shown;
  } cases[] = {
      {"home-av", "HomePlugAV", "Network: HomePlugAV (public)"},
      {"home-av", "HomePlugAV0123", "Network: HomePlugAV0123 (public)"},
      {"home-av", "HomePlug", "Network: HomePlug (private)"},
      {"home-av", "homeplugav", "Network: homeplugav (private)"},
      {"home-av", "Unknown Networkname", "Network: private, name not known to this computer"},
      {"hp1", "HomePlugAV", "Network: HomePlugAV (private)"},
      {"hp1", "HomePlug", "Network: HomePlug (public)"},
  };
  for (const auto& c : cases) {
    TempDir folder;
    MainPageBench bench(folder, c.scenario);
    bench.core->worker.run(
        [&] { discovery::setFixedText(bench.core->discovery.currentNetwork().networkName, c.networkName); });
    bench.page().refreshDeviceViews();
    bench.settle();
    EXPECT_EQ(bench.page().networkType()->text(), c.shown) << c.scenario << " " << c.networkName;
  }
}

class RenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<MainPageBench>(folder, "home-av");
    ASSERT_TRUE(bench->tickUntil([&] { return rows(*bench) == 3; }));
  }
  // Edits the name of a row in place, typing it key by key, and presses Enter.
  // Returns what the editor held.
  QString rename(int row, const QString& text) {
    RemoteDeviceList& list = *bench->page().remoteList();
    list.setCurrentItem(list.topLevelItem(row));
    bench->page().renameButton()->click();
    auto* editor = list.findChild<QLineEdit*>();
    if (!editor) {
      ADD_FAILURE() << "no name editor";
      return {};
    }
    editor->clear();
    for (const QChar c : text) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(editor, &key);
    }
    const QString typed = editor->text();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    bench->settle();  // the worker checked and stored the name
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
    return typed;
  }
  QStringList names() const { return column(*bench->page().remoteList(), kNameColumn); }

  // Declared before the bench and so destroyed after it: the session still has its folder while it
  // shuts down.
  TempDir folder;
  std::unique_ptr<MainPageBench> bench;
};

TEST_F(RenameTest, ATakenNameIsRefusedAndTheLabelStays) {
  rename(0, "Device 3");
  const auto messages = bench->ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  // The refusal names the holder of the name, here the device ending in 03, and not the device
  // being renamed.
  const std::string refusal =
      "The name \"Device 3\" is already taken by the device 00:B0:52:5C:A0:03. Please enter another name.";
  EXPECT_EQ(messages[0].text, refusal);
  EXPECT_EQ(bench->page().statusLine()->lastResult()->text().toStdString(), "Last result: " + refusal);
  EXPECT_EQ(messages[0].caption, "Attention!");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
  EXPECT_EQ(names(), QStringList({"Device 2", "Device 3", "Device 4"}));
  // The record is checked besides the row, since a label put back on screen would not show that
  // the database was left alone.
  EXPECT_EQ(recordName(bench->core->database, kStation2), "Device 2");

  rename(0, "");
  ASSERT_EQ(bench->ui.messages().size(), 2u);
  EXPECT_EQ(bench->ui.messages()[1].text, "Please enter a name for the device.");
  // Scanning runs again once the edit is over.
  EXPECT_EQ(bench->session->autoScan().autoScanOff(), 0);
}

// The editor takes what the record keeps, 31 bytes, so the stored name is
// what the user saw typed; a letter of two bytes counts twice.
TEST_F(RenameTest, TheEditorTakesWhatTheRecordKeepsAndTheNameSurvivesARestart) {
  const QString twenty = QString(20, QChar(0x00E4));  // "ä", two bytes each
  const QString typedWide = rename(1, twenty);
  // Fifteen letters take 30 bytes. A sixteenth would make 32, one more than the record keeps, so
  // the editor stops at 30 and does not split a letter.
  EXPECT_EQ(typedWide, QString(15, QChar(0x00E4)));
  EXPECT_EQ(names().contains(typedWide), true);

  const QString forty = "Living room behind the television cabine";
  ASSERT_EQ(forty.size(), 40);
  EXPECT_EQ(bench->session->autoScan().autoScanOff(), 0);
  const QString typed = rename(0, forty);
  EXPECT_TRUE(bench->ui.messages().empty());
  // The text is plain ASCII, so 31 characters are 31 bytes and the cut falls after "televisi".
  const std::string stored = forty.left(31).toStdString();
  EXPECT_EQ(typed.toStdString(), stored);
  EXPECT_EQ(recordName(bench->core->database, kStation2), stored);
  EXPECT_EQ(names().contains(QString::fromStdString(stored)), true);
  EXPECT_EQ(bench->page().statusLine()->lastResult()->text().toStdString(),
            "Last result: 00:B0:52:5C:A0:02 renamed to \"" + stored + "\"");
  EXPECT_EQ(bench->session->autoScan().autoScanOff(), 0);

  // The first run must end before the second one opens the same folder, so that the second starts
  // from what the first one saved.
  bench.reset();
  MainPageBench again(folder, "home-av");
  // No tick has passed in the new run yet, so this name comes from the saved file and not from a
  // scan.
  EXPECT_EQ(recordName(again.core->database, kStation2), stored);
  ASSERT_TRUE(again.tickUntil([&] { return rows(again) == 3; }));
  EXPECT_TRUE(column(*again.page().remoteList(), kNameColumn).contains(QString::fromStdString(stored)));
}

TEST_F(RenameTest, EditingPausesScanningAndCancelKeepsTheName) {
  RemoteDeviceList& list = *bench->page().remoteList();
  list.setCurrentItem(list.topLevelItem(1));
  bench->page().renameButton()->click();
  // autoScanOff is 0 while automatic scanning may run and something else while it is held back.
  EXPECT_NE(bench->session->autoScan().autoScanOff(), 0);
  // The page remembers the record by its database index, counted from 1, and not by the row
  // number. The address shown in the row links the two.
  EXPECT_EQ(bench->page().renameIndex(), bench->core->database.findRecordByMacText(list.macTextOfRow(1).toStdString()));
  auto* editor = list.findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The text has to differ from the old name, or a cancel that stored it would go unnoticed.
  editor->setText("Attic");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(editor, &escape);
  EXPECT_EQ(bench->session->autoScan().autoScanOff(), 0);
  EXPECT_EQ(names(), QStringList({"Device 2", "Device 3", "Device 4"}));
  EXPECT_TRUE(bench->ui.messages().empty());
}

// Three cards: none on the first, an AV adapter on each of the others.
const char kThreeCards[] = R"({"name":"three","cards":[{},{},{}],"devices":[
  {"family":"av","mac":"00:B0:52:5C:D0:01","password":"CARD-ONE-LOCAL-0001","network":"Upstairs AV","card":1},
  {"family":"av","mac":"00:B0:52:5C:D0:02","password":"CARD-TWO-LOCAL-0002","network":"Downstairs","card":2},
  {"family":"av","mac":"00:B0:52:5C:D0:12","password":"CARD-TWO-RMTE-0012","network":"Downstairs"}],
  "rates":[{"from":"00:B0:52:5C:D0:02","to":"00:B0:52:5C:D0:12","mbps":150}]})";

TEST(MainPage, ConnectSwitchesToTheSelectedRowsCard) {
  TempDir folder;
  MainPageBench bench(folder, kThreeCards);
  MainPage& page = bench.page();
  ASSERT_EQ(page.localList()->topLevelItemCount(), 2);
  EXPECT_EQ(bench.core->discovery.currentCard(), 1);  // the first card with a device

  page.localList()->setCurrentItem(page.localList()->topLevelItem(1));
  page.connectButton()->click();
  bench.settle();
  EXPECT_EQ(page.selectedLocalRow(), 1);
  EXPECT_EQ(bench.core->discovery.currentCard(), 2);
  EXPECT_EQ(page.connectionStatus()->text(), "Connected to HomePlug AV Device");
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 1; }));
  EXPECT_EQ(column(*page.remoteList(), kMacColumn), QStringList({"00:B0:52:5C:D0:12"}));
}

TEST(MainPage, TwoCardsListBothAdaptersAndConnectToEither) {
  TempDir folder;
  MainPageBench bench(folder, "two-cards");
  MainPage& page = bench.page();
  // Every card is searched for every family: the first card's HomePlug 1.0
  // adapter and the second card's AV adapter are both listed.
  ASSERT_EQ(page.localList()->topLevelItemCount(), 2);
  page.localList()->setCurrentItem(page.localList()->topLevelItem(1));
  page.connectButton()->click();
  bench.settle();
  EXPECT_EQ(bench.core->discovery.currentCard(), 1);
  EXPECT_EQ(page.connectionStatus()->text(), "Connected to HomePlug AV Device");
  page.localList()->setCurrentItem(page.localList()->topLevelItem(0));
  page.connectButton()->click();
  bench.settle();
  EXPECT_EQ(bench.core->discovery.currentCard(), 0);
  EXPECT_EQ(page.connectionStatus()->text(), "Connected to HomePlug 1.0 Device");
}

TEST(MainPage, ComingBackRestartsTheTimerAndWithoutAutoScanRescans) {
  TempDir folder;
  MainPageBench bench(folder, "home-av");
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
  bench.tickUntil([&] { return bench.core->discovery.scanPhase() == 4; });
  const int starts = bench.timerStarts;

  bench.selectTab("Privacy");
  bench.selectTab("Main");
  EXPECT_GT(bench.timerStarts, starts);
  EXPECT_TRUE(bench.timerRunning);
  EXPECT_EQ(bench.core->discovery.scanPhase(), 1);
  EXPECT_EQ(rows(bench), 3);  // automatic scanning on: no rescan

  // AutoScan off on the About page: scanning pauses at once, and the way
  // back to the Main page runs a full rescan.
  bench.about().autoScanBox()->click();
  bench.settle();
  EXPECT_NE(bench.session->autoScan().autoScanOff(), 0);
  bench.selectTab("Main");
  EXPECT_TRUE(bench.session->autoScan().forceScan());
  EXPECT_EQ(rows(bench), 0);  // the network change cleared the list
  // The forced scan runs although automatic scanning is off, then stops.
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
  EXPECT_EQ(bench.page().scanStatus()->text(), "Scanning paused: press Scan (F5) to look again.");
  bench.tickUntil([&] { return !bench.session->autoScan().forceScan(); });
  const int phase = bench.core->discovery.scanPhase();
  for (int i = 0; i < 100; ++i) bench.tick();
  EXPECT_EQ(bench.core->discovery.scanPhase(), phase);
}

TEST(MainPage, ASilentDeviceLeavesAfterThreeFullStepsAndComesBackByName) {
  TempDir folder;
  MainPageBench bench(folder, "home-av");
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
  // Unplugged just after its last answer, the station list of phase 3.
  bench.tickUntil([&] { return bench.core->discovery.scanPhase() == 4; });
  // The device is kept here so that the very same one can be put back on the network later.
  const auto device = bench.network().scenario().medium().find(kStation2);
  ASSERT_TRUE(device);
  bench.network().scenario().medium().remove(kStation2);

  const auto listed = [&] { return column(*bench.page().remoteList(), kMacColumn).contains("00:B0:52:5C:A0:02"); };
  // The scan stands at phase 4, so the first of these two steps is the rest of the one already
  // running. The device is still listed after them and goes with the third.
  bench.fullSteps(2);
  EXPECT_TRUE(listed());
  bench.fullSteps(1);
  EXPECT_FALSE(listed());
  EXPECT_EQ(rows(bench), 2);
  EXPECT_EQ(bench.page().deviceCount()->text(), "2 Powerline Devices detected:");

  bench.network().scenario().medium().add(device);
  ASSERT_TRUE(bench.tickUntil(listed));
  EXPECT_TRUE(column(*bench.page().remoteList(), kNameColumn).contains("Device 2"));
  // Four records are the local device and its three remotes. A fifth would mean that the returning
  // device was taken for a new one, and it would then not have its old name.
  EXPECT_EQ(bench.core->database.recordCount(), 4);
}

TEST(MainPage, TheDatabaseIsSavedWhenThePageIsLeftOrTheWindowClosesOnIt) {
  TempDir folder;
  const std::string file = folder.file("Corvane Utility.data");
  MainPageBench bench(folder, "home-av");
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
  std::filesystem::remove(file);
  bench.selectTab("QoS");
  EXPECT_TRUE(std::filesystem::exists(file));

  // Closing while another page is shown leaves the file alone.
  std::filesystem::remove(file);
  bench.window->reject();
  bench.settle();
  EXPECT_FALSE(std::filesystem::exists(file));

  MainPageBench again(folder, "home-av");
  std::filesystem::remove(file);
  again.window->reject();
  again.settle();
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(MainPage, ScanWaitsForAWorkerThatHoldsTheDevices) {
  TempDir folder;
  MainPageBench bench(folder, "home-av");
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
  std::mutex held;
  std::unique_lock holdWorker(held);
  std::thread worker([&] {
    std::lock_guard devices(bench.session->deviceLock());
    std::lock_guard wait(held);
  });
  while (bench.session->deviceLock().try_lock()) {  // until the worker has it
    bench.session->deviceLock().unlock();
    std::this_thread::yield();
  }
  bench.page().scanButton()->click();
  bench.settle();  // the scan found the devices taken
  holdWorker.unlock();
  worker.join();
  const auto messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Another operation is in progress. Please wait until it has finished.");
  EXPECT_EQ(rows(bench), 3);  // nothing was rescanned
}

TEST(MainPage, DialogButtonsHandThePageToTheirDialogs) {
  TempDir folder;
  std::vector<std::string> opened;
  MainPageHooks hooks;
  // The hook reads the index from the page it is handed, so "password 2" shows that the dialog
  // gets this page with its current choice.
  hooks.openPasswordDialog = [&](MainPage& page) { opened.push_back("password " + std::to_string(page.renameIndex())); };
  hooks.openAddDeviceDialog = [&](MainPage&) { opened.push_back("add"); };
  MainPageBench bench(folder, "home-av", nullptr, hooks);
  bench.page().setRenameIndex(2);
  bench.page().passwordButton()->click();
  bench.page().addButton()->click();
  EXPECT_EQ(opened, (std::vector<std::string>{"password 2", "add"}));

  // Without dialogs the buttons do nothing.
  TempDir other;
  // This bench is given no hooks, so the page must do without them, and it must not put up a box
  // about it either.
  MainPageBench plain(other, "home-av");
  plain.page().passwordButton()->click();
  plain.page().addButton()->click();
  EXPECT_TRUE(plain.ui.messages().empty());
}

TEST(MainPage, AnotherPageDeletesARecordWithItsRow) {
  TempDir folder;
  MainPageBench bench(folder, "home-av");
  ASSERT_TRUE(bench.tickUntil([&] { return rows(bench) == 3; }));
  const int index = bench.core->database.findRecordByMac(kStation2);
  ASSERT_NE(index, 0);
  ASSERT_TRUE(bench.core->shared.deleteRecord);
  bench.core->shared.deleteRecord(index);
  EXPECT_FALSE(column(*bench.page().remoteList(), kMacColumn).contains("00:B0:52:5C:A0:02")) << "at once";
  bench.settle();
  EXPECT_EQ(bench.core->database.findRecordByMac(kStation2), 0);
  EXPECT_FALSE(column(*bench.page().remoteList(), kMacColumn).contains("00:B0:52:5C:A0:02"));
  EXPECT_EQ(bench.core->discovery.findRemote(kStation2), nullptr);
}

TEST(MainPage, UpgradeWithoutAnUpgradableDeviceSaysSo) {
  TempDir folder;
  MainPageBench bench(folder, "hp1");
  MainPage& page = bench.page();
  EXPECT_FALSE(page.upgradeButton()->isEnabled());
  EXPECT_TRUE(page.upgradeButton()->isHidden());
  // click() does nothing on a disabled button, so the button is enabled by force to reach the
  // answer behind it. Being hidden does not stop a click made by the program.
  page.upgradeButton()->setEnabled(true);
  page.upgradeButton()->click();
  const auto messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "This program cannot upgrade the firmware of this type of device.");
  EXPECT_EQ(messages[0].caption, "Stop");
}

}  // namespace
}  // namespace corvane::ui
