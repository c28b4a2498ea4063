// SPDX-License-Identifier: GPL-3.0-or-later
// The remote device history beside the Main page on the simulated home
// network: a deletion empties both lists at once, and a device still on the
// network comes back into both after scanning resumes, with a default name.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <memory>

#include "diagnostics/diagnostics_page.h"
#include "diagnostics/discovery_input.h"
#include "diagnostics/report_fixture.h"
#include "gui_main/main_page_bench.h"
#include "ui/remote_rows.h"

namespace corvane::diagnostics::test {
namespace {

// The same address twice: as bytes for the database and as text for the lists. Change both
// together.
const Mac kStation3{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};
const QString kStation3Text = "00:B0:52:5C:A0:03";

// Both pages share one bench: the Main page refills the history through a hook, and the history
// deletes through the core that the Main page shows.
class HistoryBesideMainPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::MainPageHooks hooks;
    // The bench needs its hooks before Diagnostics exists, and Diagnostics needs the bench's
    // session. The hook therefore looks the pointer up at each call and does nothing while it is
    // null.
    hooks.fillDiagnosticsLists = [this] {
      if (diagnostics) diagnostics->fillDiagnosticsLists();
    };
    bench = std::make_unique<corvane::test::MainPageBench>(folder, "home-av", nullptr, hooks);
    DiagnosticsServices services;
    services.gather = [this] {
      return reportInputOf(bench->core->discovery, bench->session->link(), bench->core->database, bench->core->vendors,
                           bench->session->preferences());
    };
    services.deleteRecord = [this](int index) { bench->core->shared.deleteRecord(index); };
    services.lock = &bench->session->deviceLock();
    diagnostics = std::make_unique<Diagnostics>(services, fixedHost(), bench->ui);
    page = std::make_unique<DiagnosticsPage>(DiagnosticsPageContext{
        *diagnostics, bench->session->autoScan(), bench->session->preferences(), folder.path()});
    // The three stations listed, and each with its record once it answered.
    ASSERT_TRUE(bench->tickUntil(
        [this] { return mainRows().size() == 3 && bench->core->database.recordCount() == 4; }));
  }

  // Users go before what they use: the page refers to Diagnostics and the session, and the service
  // callbacks read the bench. A hook called while the bench closes finds a null pointer.
  void TearDown() override {
    page.reset();
    diagnostics.reset();
    bench.reset();
  }

  QStringList mainRows() const {
    const ui::RemoteDeviceList& list = *bench->page().remoteList();
    QStringList macs;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
      macs << list.topLevelItem(row)->text(list.sectionOfColumn(ui::kMacColumn));
    // A MAC column is looked up through sectionOfColumn in this list, while the history's column
    // number is used directly.
    return macs;
  }
  QStringList historyColumn(int column) const {
    QStringList texts;
    for (int row = 0; row < page->historyList()->topLevelItemCount(); ++row)
      texts << page->historyList()->topLevelItem(row)->text(column);
    return texts;
  }
  void selectHistoryRow(const QString& macText) {
    QTreeWidget* list = page->historyList();
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      if (list->topLevelItem(row)->text(kHistoryMacColumn) == macText) list->setCurrentItem(list->topLevelItem(row));
  }

  corvane::test::TempDir folder;
  std::unique_ptr<corvane::test::MainPageBench> bench;
  std::unique_ptr<Diagnostics> diagnostics;
  std::unique_ptr<DiagnosticsPage> page;
};

TEST_F(HistoryBesideMainPage, DeletedDeviceLeavesBothListsAndComesBackAfterScanning) {
  page->onActivated();  // the page is shown: scanning pauses
  // Set-up waited for four records, yet the history has three rows, as the Main list does.
  ASSERT_EQ(historyColumn(kHistoryMacColumn).size(), 3);
  EXPECT_EQ(historyColumn(0), QStringList({"Device 2", "Device 3", "Device 4"}));

  selectHistoryRow(kStation3Text);
  page->deleteButton()->click();
  EXPECT_TRUE(bench->ui.messages().empty()) << "no password: nothing asked";
  // Checked before settle(): the Main list drops the row during the click, without waiting for the
  // worker. The history is checked after it.
  EXPECT_FALSE(mainRows().contains(kStation3Text));
  bench->settle();  // the worker deleted the record; the lists follow its snapshot
  EXPECT_FALSE(historyColumn(kHistoryMacColumn).contains(kStation3Text));
  EXPECT_EQ(bench->core->database.findRecordByMac(kStation3), 0);

  // While the page is shown the device stays away.
  bench->fullSteps(1);
  EXPECT_FALSE(mainRows().contains(kStation3Text));

  page->onDeactivated();
  // Leaving the page resumes scanning, and the device is found again as if new.
  ASSERT_TRUE(bench->tickUntil([this] { return mainRows().contains(kStation3Text); }));
  diagnostics->fillDiagnosticsLists();
  const int row = static_cast<int>(historyColumn(kHistoryMacColumn).indexOf(kStation3Text));
  // indexOf gives -1 for a missing row, which must not be used as an index below.
  ASSERT_GE(row, 0);
  // Device 2 and Device 4 are still taken, so the returning station gets the gap at 3 and not a 5.
  EXPECT_EQ(historyColumn(0)[row], "Device 3") << "the lowest free default name";
  EXPECT_EQ(historyColumn(2)[row], "--- not entered ---");
}

TEST_F(HistoryBesideMainPage, PasswordAskedAndNoKeepsTheDevice) {
  const int index = bench->core->database.findRecordByMac(kStation3);
  ASSERT_NE(index, 0);
  // The lookup counts from 1, with 0 for not found, while record() counts from 0: a result of 3
  // means record(2). With a password set, the deletion has to ask first.
  discovery::setFixedText(bench->core->database.record(index - 1).devicePassword, "NBZE-WQJA-LHPT-CVRY");
  page->onActivated();
  selectHistoryRow(kStation3Text);
  bench->ui.queueAnswer(MessageAnswer::No);
  page->deleteButton()->click();
  ASSERT_EQ(bench->ui.messages().size(), 1u);
  EXPECT_EQ(bench->ui.messages()[0].text, kDeletePasswordText);
  EXPECT_TRUE(mainRows().contains(kStation3Text));
  EXPECT_TRUE(historyColumn(kHistoryMacColumn).contains(kStation3Text));
  // The same number as before the click, so the record was neither removed nor added again in
  // another place.
  EXPECT_EQ(bench->core->database.findRecordByMac(kStation3), index);
  // Ends the pause that onActivated() began, before TearDown closes the page.
  page->onDeactivated();
}

}  // namespace
}  // namespace corvane::diagnostics::test
