// SPDX-License-Identifier: GPL-3.0-or-later
// The report and the history of a simulated network that the scan engine
// found: what a scan gives the lists, and a deleted device coming back.
#include <gtest/gtest.h>

#include "diagnostics/diagnostics.h"
#include "diagnostics/discovery_input.h"
#include "discovery/discovery_bench.h"
#include "discovery/remote_table.h"
#include "report_fixture.h"

namespace corvane::diagnostics::test {
namespace {

using discovery::testing::ScenarioBench;

// Runs a real scan over the simulated "home-av" network and checks what Diagnostics makes of it.
// The fixture starts the scan engine and runs one cycle, which fills the device tables and the
// database. Diagnostics then reads both through the gather service and hands its lists to
// showLists, which keeps them in shown for the tests. Scanning alone doesn't change shown; a fill
// or a delete does.
const Mac kStudy{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};

class ScannedNetwork : public ::testing::Test {
 protected:
  ScannedNetwork() : bench("home-av"), diagnostics(services(), fixedHost(), bench.ui) {
    useTimeZone("UTC0");
    preferences = store::defaultPreferences();
    diagnostics.showLists = [this](const ReportLists& lists) { shown = lists; };
    // The engine must be started before cycles run. One cycle is enough for every station to be
    // found and recorded.
    EXPECT_TRUE(bench.discovery.startScanEngine(30, 3, true));
    bench.runCycles(1);
  }

  DiagnosticsServices services() {
    DiagnosticsServices s;
    // The input is put together anew at each call, so it follows later scans and deletions.
    s.gather = [this] {
      return reportInputOf(bench.discovery, bench.link, bench.database, vendors, preferences);
    };
    // What the Main page's deleteRecord does to the tables.
    s.deleteRecord = [this](int index) {
      // Indexes count from 1 and record() from 0, so index 3 is record(2). The slot goes first
      // because its address is read from the record that the next call removes.
      removeSlot(bench.discovery.currentNetwork(), bench.database.record(index - 1).recordMac);
      bench.database.removeRecord(index);
    };
    s.lock = &bench.lock;
    return s;
  }

  // The result points into shown, so it is stale once new lists arrive; look the row up again
  // after each fill or delete.
  const ListRow* historyRow(const Mac& mac) const {
    for (const ListRow& row : shown.history)
      if (row.at(1) == formatMac(mac)) return &row;
    return nullptr;
  }

  // Must stay declared ahead of diagnostics, which is built with bench.ui and a pointer to
  // bench.lock.
  ScenarioBench bench;
  store::VendorTable vendors;
  store::Preferences preferences;
  Diagnostics diagnostics;
  ReportLists shown;
};

TEST_F(ScannedNetwork, HistoryShowsTheScannedDevices) {
  diagnostics.fillDiagnosticsLists();
  // Three rows for the three remote stations. The card's own device has a database record too but
  // no history row.
  ASSERT_EQ(shown.history.size(), 3u);
  for (const ListRow& row : shown.history) {
    ASSERT_EQ(row.size(), 8u);
    EXPECT_TRUE(row[0].starts_with("Device ")) << row[0];
    EXPECT_EQ(row[2], "--- not entered ---");
    EXPECT_NE(row[3], "?") << "a present device has a rate";
    EXPECT_EQ(row[6], "Intellon");
  }
  EXPECT_EQ(diagnostics.hostMacList(), std::vector<std::string>{"02:43:56:53:00:01"});
  const std::string report = diagnostics.reportText().value();
  EXPECT_NE(report.find("\n   HomePlug Device #1 MAC = 00:B0:52:5C:A0:01\n   Network name: HomePlugAV\n"),
            std::string::npos)
      << report;
}

TEST_F(ScannedNetwork, DeletedDeviceComesBackWithADefaultName) {
  // The user named it and entered its password.
  const int index = bench.database.findRecordByMac(kStudy);
  // 0 means no record, and going on would ask for record(-1).
  ASSERT_NE(index, 0);
  setFixedText(bench.database.record(index - 1).recordName, "Study");
  setFixedText(bench.database.record(index - 1).devicePassword, "NBZE-WQJA-LHPT-CVRY");
  diagnostics.fillDiagnosticsLists();
  ASSERT_NE(historyRow(kStudy), nullptr);
  // One star for each character, dashes included: four groups of 4 and 3 dashes make 19.
  EXPECT_EQ(historyRow(kStudy)->at(2), "*******************");

  // The answer has to be waiting before the delete is called, since the delete asks for it.
  bench.ui.queueAnswer(MessageAnswer::Yes);
  EXPECT_EQ(diagnostics.deleteHistoryDevice(formatMac(kStudy)), DeleteOutcome::Deleted);
  // No fill is called here: the delete shows the new lists itself.
  EXPECT_EQ(historyRow(kStudy), nullptr);
  EXPECT_EQ(shown.history.size(), 2u);
  EXPECT_EQ(bench.database.findRecordByMac(kStudy), 0);

  // Scanning resumes: the device answers again and gets a fresh record.
  bench.runCycles(1);
  diagnostics.fillDiagnosticsLists();
  const ListRow* back = historyRow(kStudy);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->at(0).starts_with("Device ")) << back->at(0);
  // The password went with the old record, so the returning device starts without one.
  EXPECT_EQ(back->at(2), "--- not entered ---");
  EXPECT_EQ(shown.history.size(), 3u);
}

}  // namespace
}  // namespace corvane::diagnostics::test
