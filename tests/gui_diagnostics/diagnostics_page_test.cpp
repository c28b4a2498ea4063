// SPDX-License-Identifier: GPL-3.0-or-later
// The Diagnostics page: its lists and columns, its buttons, the report built
// on the device worker, and automatic scanning paused while it is shown. Offscreen; message boxes and dialogs
// go to a script.
#include "diagnostics/diagnostics_page.h"

#include <gtest/gtest.h>

#include "ui/column_fit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "diagnostics/report_fixture.h"
#include "support/temp_folder.h"
#include "support/qt_environment.h"

namespace corvane::diagnostics::test {
namespace {

// Runs while the program's statics are initialised, so the environment is registered before any
// test starts. GoogleTest takes ownership of the object; the pointer is kept just to have
// something to initialise.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new corvane::test::QtEnvironment);

std::vector<std::string> headers(const QTreeWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->columnCount(); ++i) out.push_back(list->headerItem()->text(i).toStdString());
  return out;
}

std::vector<std::string> column(const QTreeWidget* list, int index) {
  std::vector<std::string> out;
  for (int row = 0; row < list->topLevelItemCount(); ++row)
    out.push_back(list->topLevelItem(row)->text(index).toStdString());
  return out;
}

// Serves this thread's events until the page's report is back (a generous
// bound keeps a broken worker from hanging the suite).
bool waitForReport(const DiagnosticsPage& page) {
  // Each pass sleeps at least 1 ms, so 20000 passes give up after some 20 seconds. When no report
  // is being built the loop is skipped and the result is true at once, so click first and wait
  // afterwards.
  for (int pass = 0; pass < 20000 && page.buildingReport(); ++pass) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  return !page.buildingReport();
}

// Binary mode keeps line ends as they were written, so the text can be compared exactly with the
// report. A file that cannot be opened reads as an empty string.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Puts a real DiagnosticsPage and Diagnostics on a made-up network. The page works through
// Diagnostics, which reaches the network through the service callbacks set here; dialogs, messages
// and printing end in network.ui, where tests queue answers beforehand and read the results
// afterwards.
class PageTest : public ::testing::Test {
 protected:
  // The level goes to the ReportNetwork. The default of 1 gives a history of eight columns;
  // TechnicalPageTest passes 2 and gets fourteen.
  explicit PageTest(int level = 1) : network(level) {}

  void SetUp() override {
    DiagnosticsServices services;
    // Notes the calling thread, so that a test can tell whether the report's data was gathered
    // away from the interface thread.
    services.gather = [this] {
      gatheredOn = std::this_thread::get_id();
      return network.input();
    };
    // The slot goes first because its MAC is read from the record; once the record is removed, the
    // index no longer leads to that device.
    services.deleteRecord = [this](int index) {
      removeSlot(network.card(0), recordOf(network.database, index)->recordMac);
      network.database.removeRecord(index);
    };
    // A fixed time keeps two reports on the same network equal, which the comparison of the saved
    // file with reportText() needs.
    services.now = [] { return kReportTime; };
    services.lock = &lock;
    diagnostics = std::make_unique<Diagnostics>(services, fixedHost(), network.ui);
    page = std::make_unique<DiagnosticsPage>(
        DiagnosticsPageContext{*diagnostics, autoScan, network.preferences, folder.file(""), &worker});
  }

  // Finds the row by its MAC text in column 1. If no row matches, the current selection stays as
  // it was.
  void select(const std::string& macText) {
    QTreeWidget* list = page->historyList();
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      if (list->topLevelItem(row)->text(1).toStdString() == macText) list->setCurrentItem(list->topLevelItem(row));
  }

  ReportNetwork network;
  link::DeviceLock lock;
  // Atomic because gather may write it on the worker while the test reads it on its own thread.
  std::atomic<std::thread::id> gatheredOn{};
  app::DeviceWorker worker;  // its work reads the network: it stops first
  app::AutoScanSwitch autoScan;
  corvane::test::TempFolder folder;
  // Declared before the page so that it is destroyed after it: closing the page clears showLists
  // in this object.
  std::unique_ptr<Diagnostics> diagnostics;
  std::unique_ptr<DiagnosticsPage> page;
};

class TechnicalPageTest : public PageTest {
 protected:
  TechnicalPageTest() : PageTest(2) {}
};

TEST_F(PageTest, ListsAndColumns) {
  EXPECT_EQ(headers(page->systemList()), std::vector<std::string>{"System Information"});
  EXPECT_EQ(page->systemList()->columnWidth(0), 520);
  EXPECT_EQ(headers(page->historyList()), (std::vector<std::string>{"Device", "MAC Address", "Password", "Rate (Mbps)",
                                                                    "Network", "Last Seen", "Vendor", "Firmware"}));
  const int widths[] = {80, 110, 120, 70, 70, 100, 80, 290};
  // As laid out, widened where the header needs more ("Rate (Mbps)" did not fit its 70 pixels).
  for (int i = 0; i < 8; ++i) {
    EXPECT_GE(page->historyList()->columnWidth(i), widths[i]) << i;
    EXPECT_GE(page->historyList()->columnWidth(i), ui::neededColumnWidth(*page->historyList(), i)) << i;
  }
  EXPECT_EQ(page->historyList()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(page->historyList()->selectionBehavior(), QAbstractItemView::SelectRows);
  // An unnamed findChild returns the first label it meets, so this also relies on the history
  // caption being found ahead of other labels such as the busy one. The & is the mnemonic mark,
  // which text() keeps.
  EXPECT_NE(page->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(page->findChild<QLabel*>()->text(), "Remote device &history (log)");

  diagnostics->fillDiagnosticsLists();
  const std::vector<std::string> system = column(page->systemList(), 0);
  ASSERT_FALSE(system.empty());
  EXPECT_EQ(system.front(), "On NIC #1 MAC = 02:43:56:53:00:01");
  EXPECT_EQ(system.back(), "Library: libpcap       ");
  EXPECT_EQ(column(page->historyList(), 0), (std::vector<std::string>{"Living Room", "Study", "Garage", "Attic"}));
  // The column tells the state of a password and not the password itself: stars, a "not entered"
  // note, or stars marked CHECK.
  EXPECT_EQ(column(page->historyList(), 2),
            (std::vector<std::string>{"*******************", "--- not entered ---", "CHECK ************", "--- not entered ---"}));
  // Compared as text: "05" keeps its leading zero, and Garage shows a question mark in place of a
  // number.
  EXPECT_EQ(column(page->historyList(), 3), (std::vector<std::string>{"85", "05", "?", "13"}));
}

TEST_F(TechnicalPageTest, FourteenColumns) {
  const std::vector<std::string> shown = headers(page->historyList());
  // Has to stop the test on a mismatch, because begin() + 8 below would run past the end of a
  // shorter vector.
  ASSERT_EQ(shown.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 8, shown.end()),
            (std::vector<std::string>{"Sent", "Misses", "Drops", "Fails", "Hi Rate", "Low Rate"}));
  diagnostics->fillDiagnosticsLists();
  EXPECT_EQ(column(page->historyList(), 8), (std::vector<std::string>{"42", "0", "9", "0"}));
  EXPECT_EQ(column(page->historyList(), 13), (std::vector<std::string>{"60.00", "0.00", "12.00", "0.00"}));
}

TEST_F(PageTest, ShownPagePausesAutomaticScanning) {
  // The page must put back the state it found. Starting with scanning on, autoScanOff() goes to 1
  // and back to 0; starting with it off, it is 1 throughout, so leaving the page does not switch
  // on what was off before.
  for (const bool scanning : {true, false}) {
    autoScan.setAutoScan(scanning);
    page->onActivated();
    EXPECT_EQ(autoScan.autoScanOff(), 1);
    EXPECT_EQ(page->historyList()->topLevelItemCount(), 4) << "filled on activation";
    page->onDeactivated();
    EXPECT_EQ(autoScan.autoScanOff(), scanning ? 0 : 1);
  }
}

TEST_F(PageTest, RepaintRebuildsTheListsAndKeepsTheSelection) {
  page->resize(760, 460);
  page->show();
  const auto repaint = [this] {
    page->grab();  // paints the page; the rebuild is queued behind the paint
    QApplication::processEvents();
  };
  repaint();
  ASSERT_EQ(page->historyList()->topLevelItemCount(), 4);
  select("00:04:87:11:22:33");
  // Changed directly in the database without telling the page, so the new name can reach the list
  // only through the rebuild that painting sets off. The row was selected before this, so that
  // rebuild has a selection to keep.
  setFixedText(network.database.record(0).recordName, "Lounge");
  repaint();
  EXPECT_EQ(column(page->historyList(), 0).front(), "Lounge");
  EXPECT_EQ(page->selectedRowMacText(), "00:04:87:11:22:33");
}

// Three cases in turn: no row selected gives a hint, a device without a password goes without a
// question, and a device with one stays when the answer is No.
TEST_F(PageTest, DeleteButton) {
  diagnostics->fillDiagnosticsLists();
  page->deleteButton()->click();
  ASSERT_EQ(network.ui.messages().size(), 1u);
  EXPECT_EQ(network.ui.messages()[0].text, kSelectDeviceText);

  // Drops the hint, so the next check counts just the messages of the second click.
  network.ui.clear();
  select("00:B0:52:5C:A0:03");
  page->deleteButton()->click();
  EXPECT_TRUE(network.ui.messages().empty()) << "no password: nothing asked";
  EXPECT_EQ(column(page->historyList(), 1), (std::vector<std::string>{"00:B0:52:5C:A0:02", "00:04:87:11:22:33", "00:12:AB:00:00:07"}));

  select("00:B0:52:5C:A0:02");
  // Queued before the click, because the question is asked and answered while click() runs.
  network.ui.queueAnswer(MessageAnswer::No);
  page->deleteButton()->click();
  ASSERT_EQ(network.ui.messages().size(), 1u);
  EXPECT_EQ(network.ui.messages()[0].text, kDeletePasswordText);
  EXPECT_EQ(page->historyList()->topLevelItemCount(), 3);
  // findRecordByMac returns 0 for an unknown MAC, so any other value means the record is still
  // there.
  EXPECT_NE(network.database.findRecordByMac(kRemoteAv), 0);
}

TEST_F(PageTest, SaveAndPrintButtons) {
  network.ui.queueFile(folder.file("saved.TXT"));
  page->saveButton()->click();
  // The buttons are disabled while a report is being built, so the next click would do nothing
  // without this wait.
  ASSERT_TRUE(waitForReport(*page));
  EXPECT_TRUE(std::filesystem::exists(folder.file("saved.TXT")));

  page->printButton()->click();
  ASSERT_TRUE(waitForReport(*page));
  EXPECT_EQ(network.ui.printedFiles(), std::vector<std::string>{folder.file("diagnostics.txt")});
  network.ui.setPrintResult(UserInterface::PrintResult::NoPrinter);
  page->printButton()->click();
  ASSERT_TRUE(waitForReport(*page));
  // Messages are not cleared in this test, so a count of one also shows that saving and the first
  // print raised no box.
  ASSERT_EQ(network.ui.messages().size(), 1u);
  EXPECT_EQ(network.ui.messages()[0].text, kInstallPrinterText);
}

// The report is built on the worker, behind what it runs already, with the
// page showing it busy; the file holds the whole report. While another
// operation runs, Print is refused with the busy box and prints nothing.
TEST_F(PageTest, TheReportIsBuiltOnTheWorkerAndRefusedWhileAnotherOperationRuns) {
  // The first promise tells that the job has started, the second lets it end. With the worker held
  // in between, the report cannot finish early and the busy state can be checked without a race.
  std::promise<void> held, release;
  std::future<void> heldSeen = held.get_future();
  std::shared_future<void> releaseSeen = release.get_future().share();
  worker.post([&] {
    held.set_value();
    releaseSeen.wait();
  });
  heldSeen.wait();
  network.ui.queueFile(folder.file("saved.TXT"));
  page->saveButton()->click();
  EXPECT_TRUE(page->buildingReport());
  EXPECT_FALSE(page->busyLabel()->isHidden());
  EXPECT_EQ(page->busyLabel()->text().toStdString(), "Building the report...");
  for (QPushButton* b : {page->saveButton(), page->printButton(), page->deleteButton()}) EXPECT_FALSE(b->isEnabled());
  release.set_value();
  ASSERT_TRUE(waitForReport(*page));
  EXPECT_TRUE(page->busyLabel()->isHidden());
  for (QPushButton* b : {page->saveButton(), page->printButton(), page->deleteButton()}) EXPECT_TRUE(b->isEnabled());
  EXPECT_NE(gatheredOn.load(), std::this_thread::get_id());
  EXPECT_EQ(fileText(folder.file("saved.TXT")), diagnostics->reportText().value());

  std::promise<void> running, finish;
  std::future<void> runningSeen = running.get_future();
  std::shared_future<void> finishSeen = finish.get_future().share();
  // Unlike the posted job above, which just delays the report, a started operation makes the page
  // refuse it.
  auto other = worker.startOperation("Upgrade", [&](app::OperationControl&) {
    running.set_value();
    finishSeen.wait();
  });
  ASSERT_TRUE(other);
  runningSeen.wait();
  page->printButton()->click();
  // Set after the click has returned, which shows that the refusal does not wait for the
  // operation. The worker must then be idle before the test ends, since the operation uses these
  // local promises by reference.
  finish.set_value();
  worker.waitIdle();
  EXPECT_FALSE(page->buildingReport());
  ASSERT_EQ(network.ui.messages().size(), 1u);
  EXPECT_EQ(network.ui.messages()[0].text, kBusyText);
  EXPECT_EQ(network.ui.messages()[0].caption, "Attention!");
  EXPECT_TRUE(network.ui.printedFiles().empty());
}

TEST_F(PageTest, ClosedPageNoLongerReceivesLists) {
  page.reset();
  // A showLists left behind would lead the next fill into a page that is gone.
  EXPECT_FALSE(diagnostics->showLists);
  // The window's factory makes the same page.
  std::unique_ptr<app::Page> made(
      diagnosticsPageFactory({*diagnostics, autoScan, network.preferences, folder.file("")})(nullptr));
  ASSERT_NE(dynamic_cast<DiagnosticsPage*>(made.get()), nullptr);
  EXPECT_TRUE(diagnostics->showLists);
  made.reset();
  EXPECT_FALSE(diagnostics->showLists);
  // With no page attached the fill must still work and collect its data, here three host MACs.
  diagnostics->fillDiagnosticsLists();
  EXPECT_EQ(diagnostics->hostMacList().size(), 3u);
}

}  // namespace
}  // namespace corvane::diagnostics::test
