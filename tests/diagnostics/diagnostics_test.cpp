// SPDX-License-Identifier: GPL-3.0-or-later
// The Diagnostics object: lists for the page, saving and printing the
// report, forgetting a device of the history, the device lock, secrets.
#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <thread>

#include "report_fixture.h"
#include "discovery/remote_table.h"
#include "support/temp_folder.h"

namespace corvane::diagnostics::test {
namespace {

// A file that cannot be opened reads as an empty string, so a missing report fails the comparison
// with the expected text. Binary mode keeps that comparison byte for byte.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Main page's deleteRecord: the device's slot, then its record.
void deleteRecordAndSlot(ReportNetwork& network, int index) {
  // Record numbers start at 1 here, because findRecordByMac answers 0 for no record. A failed
  // assert leaves only this function, and the test that called it goes on.
  const store::DeviceRecord* record = recordOf(network.database, index);
  ASSERT_NE(record, nullptr);
  // The slot goes first because its MAC is read through the record, which the next call removes.
  removeSlot(network.card(0), record->recordMac);
  network.database.removeRecord(index);
}

// Wires a Diagnostics object to the fixed network. It reads the network through gather, changes it
// through deleteRecord and hands its lists to showLists, which keeps the latest ones in shown. A
// test therefore alters network or queues an answer in network.ui, calls one method, and then
// compares shown, deleted and the recorded messages.
class DiagnosticsTest : public ::testing::Test {
 protected:
  DiagnosticsTest() : diagnostics(services(), fixedHost(), network.ui) {
    diagnostics.showLists = [this](const ReportLists& lists) {
      shown = lists;
      ++showCount;
    };
  }

  // Runs while diagnostics is being constructed, before deleted exists. That works because the
  // lambdas only capture this here and touch the members when they are called later.
  DiagnosticsServices services() {
    DiagnosticsServices s;
    // The input points into network, so a change a test makes there is seen by the next build.
    s.gather = [this] { return network.input(); };
    s.deleteRecord = [this](int index) {
      deleted.push_back(index);
      deleteRecordAndSlot(network, index);
    };
    // The clock stands still, so two reports built from the same network are equal and can be
    // compared as whole texts.
    s.now = [] { return kReportTime; };
    s.lock = &lock;
    return s;
  }

  // Cell 1 of a history row is the MAC text. The order of the rows is kept, so the tests check the
  // sorting of the list as well as its content.
  std::vector<std::string> historyMacs() const {
    std::vector<std::string> macs;
    for (const ListRow& row : shown.history) macs.push_back(row.at(1));
    return macs;
  }

  // network and lock have to stay above diagnostics, which is given network.ui and the address of
  // lock: members are constructed in this order and destroyed in reverse.
  ReportNetwork network;
  link::DeviceLock lock;
  Diagnostics diagnostics;
  ReportLists shown;
  int showCount = 0;
  std::vector<int> deleted;
  corvane::test::TempFolder folder;
};

TEST_F(DiagnosticsTest, ListsGoToThePageAndRenewHostMacList) {
  diagnostics.fillDiagnosticsLists();
  EXPECT_EQ(showCount, 1);
  // Five records exist, but the one of the local device is not listed.
  EXPECT_EQ(shown.history.size(), 4u);
  // Of the five cards, the second has no local address and the third has no device present, which
  // leaves three.
  EXPECT_EQ(diagnostics.hostMacList().size(), 3u);
  // Without a page the builder still runs: the host list follows the cards.
  diagnostics.showLists = nullptr;
  // Index 3 is the adapter ending in 04, so those ending in 01 and 05 remain.
  network.card(3).localPresent = 0;
  diagnostics.fillDiagnosticsLists();
  EXPECT_EQ(diagnostics.hostMacList(), (std::vector<std::string>{"02:43:56:53:00:01", "02:43:56:53:00:05"}));
}

TEST_F(DiagnosticsTest, NothingIsBuiltWhileAWorkerHoldsTheDeviceLock) {
  std::promise<void> started;
  std::promise<void> release;
  std::thread worker([&] {
    std::lock_guard hold(lock);
    started.set_value();
    release.get_future().wait();
  });
  started.get_future().wait();
  diagnostics.fillDiagnosticsLists();
  EXPECT_EQ(showCount, 0);
  EXPECT_FALSE(diagnostics.reportText().has_value());
  network.ui.queueFile(folder.file("busy.txt"));
  diagnostics.saveReport();
  release.set_value();
  worker.join();
  EXPECT_FALSE(std::filesystem::exists(folder.file("busy.txt")));
  ASSERT_EQ(network.ui.messages().size(), 1u);
  EXPECT_EQ(network.ui.messages()[0].text, link::kDeviceBusyText);
}

TEST_F(DiagnosticsTest, SaveReportWritesTheChosenFile) {
  network.ui.queueFile(folder.file("report.TXT"));
  diagnostics.saveReport();
  const std::string saved = readText(folder.file("report.TXT"));
  EXPECT_EQ(saved, diagnostics.reportText().value());
  // The time is kReportTime, 16:05:09 on 18 December 2026, written in the UTC zone that
  // ReportNetwork sets.
  EXPECT_TRUE(saved.starts_with("Diagnostics Report:\t\t\t\t\tFri Dec 18 16:05:09 2026\n"));

  // Cancelled, or a folder that does not exist: nothing, and no message.
  network.ui.queueFile(std::nullopt);
  diagnostics.saveReport();
  network.ui.queueFile(folder.file("missing/report.TXT"));
  diagnostics.saveReport();
  // The first save's file is still the only one, so neither later attempt wrote anything or
  // created the folder.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"report.TXT"});
  EXPECT_TRUE(network.ui.messages().empty());
}

TEST_F(DiagnosticsTest, PrintReport) {
  struct Case {
    UserInterface::PrintResult result;
    bool message;
  };
  // Only a missing printer brings a message; a failed print stays silent.
  for (const Case c : {Case{UserInterface::PrintResult::Printed, false}, Case{UserInterface::PrintResult::NoPrinter, true},
                       Case{UserInterface::PrintResult::Failed, false}}) {
    // Drops what the previous case recorded, so the counts below belong to this case alone.
    network.ui.clear();
    network.ui.setPrintResult(c.result);
    diagnostics.printReport(folder.file(""));
    const std::string path = folder.file("diagnostics.txt");
    // The script records the files it printed.
    EXPECT_EQ(network.ui.printedFiles().size(), c.result == UserInterface::PrintResult::Printed ? 1u : 0u);
    // The text file is written whatever the printing results in.
    EXPECT_EQ(readText(path), diagnostics.reportText().value());
    const auto messages = network.ui.messages();
    ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(messages[0].text, kInstallPrinterText);
      EXPECT_EQ(messages[0].caption, "Attention!");
      EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    }
  }
  // A folder where the file cannot be written: the print step still runs.
  network.ui.clear();
  network.ui.setPrintResult(UserInterface::PrintResult::Printed);
  diagnostics.printReport(folder.file("missing"));
  EXPECT_EQ(network.ui.printedFiles(), std::vector<std::string>{folder.file("missing/diagnostics.txt")});
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

TEST_F(DiagnosticsTest, DeleteWithoutPasswordAsksNothing) {
  diagnostics.fillDiagnosticsLists();
  EXPECT_EQ(diagnostics.deleteHistoryDevice("00:B0:52:5C:A0:03"), DeleteOutcome::Deleted);
  EXPECT_TRUE(network.ui.messages().empty());
  // "Study" is the second record that the fixture appends, hence number 2.
  EXPECT_EQ(deleted, std::vector<int>{2});
  EXPECT_EQ(network.database.findRecordByMac(kRemoteSlow), 0);
  EXPECT_EQ(discovery::findRemote(network.card(0), kRemoteSlow), nullptr);
  // No fill is called after the deletion: deleting renews the page's lists by itself.
  EXPECT_EQ(historyMacs(), (std::vector<std::string>{"00:B0:52:5C:A0:02", "00:04:87:11:22:33", "00:12:AB:00:00:07"}));
}

TEST_F(DiagnosticsTest, DeleteWithPasswordAsksAndNoKeepsEverything) {
  diagnostics.fillDiagnosticsLists();
  // The lists, the record count and the card tables are copied first, so that a No can be shown to
  // have changed none of them.
  const ReportLists before = shown;
  const int records = network.database.recordCount();
  const discovery::CardNetworks cards = network.cards;
  network.ui.queueAnswer(MessageAnswer::No);
  EXPECT_EQ(diagnostics.deleteHistoryDevice("00:B0:52:5C:A0:02"), DeleteOutcome::Kept);
  ASSERT_EQ(network.ui.messages().size(), 1u);
  const RecordedMessage asked = network.ui.messages()[0];
  EXPECT_EQ(asked.text, "A Password for this device has been entered. \nAre you sure you want to delete it?");
  EXPECT_EQ(asked.caption, "Attention!");
  EXPECT_EQ(asked.icon, MessageIcon::None);
  EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(network.database.recordCount(), records);
  EXPECT_EQ(network.cards, cards);
  // Builds the lists anew, so the comparison covers the present data and not just what was left in
  // shown.
  diagnostics.fillDiagnosticsLists();
  EXPECT_EQ(shown, before);

  network.ui.queueAnswer(MessageAnswer::Yes);
  EXPECT_EQ(diagnostics.deleteHistoryDevice("00:B0:52:5C:A0:02"), DeleteOutcome::Deleted);
  EXPECT_EQ(network.database.findRecordByMac(kRemoteAv), 0);
  EXPECT_EQ(shown.history.size(), 3u);
}

TEST_F(DiagnosticsTest, DeleteWithoutSelectionOrRecord) {
  EXPECT_EQ(diagnostics.deleteHistoryDevice(std::nullopt), DeleteOutcome::NoSelection);
  ASSERT_EQ(network.ui.messages().size(), 1u);
  EXPECT_EQ(network.ui.messages()[0].text, "Please select a device first by clicking on it.");
  EXPECT_EQ(network.ui.messages()[0].caption, "Attention!");
  EXPECT_EQ(network.ui.messages()[0].icon, MessageIcon::Warning);
  network.ui.clear();
  // Lower case is not the MAC text of any record.
  EXPECT_EQ(diagnostics.deleteHistoryDevice("00:b0:52:5c:a0:03"), DeleteOutcome::NoRecord);
  EXPECT_TRUE(network.ui.messages().empty());
  EXPECT_TRUE(deleted.empty());
}

TEST_F(DiagnosticsTest, DeletingTheOnlyRecordLeavesAnEmptyHistory) {
  while (network.database.recordCount() > 1) network.database.removeRecord(1);
  // Removing number 1 four times leaves the fifth record. record() counts from 0, while
  // removeRecord() counts from 1.
  ASSERT_EQ(formatMac(network.database.record(0).recordMac), "00:B0:52:5C:A0:01");  // the local device's
  // The local device's record would not appear in the history, so it makes way for one that does.
  network.database.removeRecord(1);
  store::DeviceRecord only;
  setFixedText(only.recordName, "Study");
  only.recordMac = kRemoteSlow;
  network.database.appendRecord(only);
  diagnostics.fillDiagnosticsLists();
  ASSERT_EQ(shown.history.size(), 1u);
  EXPECT_EQ(diagnostics.deleteHistoryDevice("00:B0:52:5C:A0:03"), DeleteOutcome::Deleted);
  EXPECT_TRUE(shown.history.empty());
  EXPECT_EQ(network.database.recordCount(), 0);
}

// Every written form of a key: hex in either case, with or without separators.
std::vector<std::string> keyForms(const security::KeyBlock& key, std::size_t length) {
  std::vector<std::string> forms;
  // Four separators in two letter cases give eight texts for each key.
  for (const char* separator : {"", ":", " ", "-"}) {
    for (const bool upper : {true, false}) {
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, upper ? "%02X" : "%02x", key[i]);
        // The separator goes before each byte but the first: 0A and BC with ":" become "0A:BC".
        text += (i ? separator : "") + std::string(byte);
      }
      forms.push_back(text);
    }
  }
  return forms;
}

TEST_F(DiagnosticsTest, NoPasswordKeyOrPrivateNetworkNameIsShown) {
  // "turbo-secret" is the tail of kTurboPassword, so searching for it also finds the full text.
  std::vector<std::string> secrets{kAvPassword, "turbo-secret", kPrivateName, kTurboNetworkName, "KQWJ-RMTB-HZEX-PLNA"};
  // Eight bytes are enough, since a longer run written in the same form would contain them.
  for (int i = 0; i < network.database.recordCount(); ++i)
    for (const std::string& form : keyForms(network.database.record(i).recordKey, 8)) secrets.push_back(form);
  for (const CardNetwork& card : network.cards)
    if (card.networkKey != security::KeyBlock{})
      for (const std::string& form : keyForms(card.networkKey, 8)) secrets.push_back(form);

  for (const int level : {1, 2}) {
    // The input carries a pointer to these preferences, so the new level applies from the next
    // build on.
    network.preferences.diagnosticsLevel = static_cast<std::uint16_t>(level);
    diagnostics.fillDiagnosticsLists();
    // Each cell ends in a line break, so two neighbouring cells cannot join into a false match.
    std::string shownText;
    for (const auto* rows : {&shown.system, &shown.history})
      for (const ListRow& row : *rows)
        for (const std::string& cell : row) shownText += cell + "\n";
    const std::string report = diagnostics.reportText().value();
    for (const std::string& secret : secrets) {
      EXPECT_EQ(report.find(secret), std::string::npos) << secret;
      EXPECT_EQ(shownText.find(secret), std::string::npos) << secret;
    }
  }
}

}  // namespace
}  // namespace corvane::diagnostics::test
