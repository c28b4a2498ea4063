// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that the disk cuts short, at every byte of the new file: the file a
// save replaces is always whole and unchanged, and nothing else is left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "saved_state.h"
#include "security/key_setting.h"
#include "support/temp_folder.h"
#include "support/write_faults.h"

namespace corvane::test {
namespace {

using store::DeviceDatabase;
using store::LoadResult;
using store::SaveResult;

// Runs each kind of save against a disk that fails partway and then reads the files back. A
// fixture supplies a callable that saves once and returns whether the new content was written, and
// the sweep helper gets that callable with the size of the new file. A sweep ends with the new
// content in place, which is why the tests reload the changed state after it, while the full disk
// tests reload the old one. State is built by the fill helpers, so the expected values can be made
// again at any time.
void reportFigures(const char* what, const InterruptedSaves& sweep) {
  std::printf("[ figures  ] %s: %zu interrupted saves, file of %zu bytes\n", what,
              sweep.failedSaves, sweep.fileSize);
}

class DatabaseSaveFaults : public ::testing::Test {
 protected:
  DatabaseSaveFaults() : db(folder.file("Corvane Utility.data"), ui) {}

  // Saves, expecting a failure to be told to the user exactly once.
  bool save() {
    // Clearing first makes the message count below belong to this save alone.
    ui.clear();
    const SaveResult result = db.saveDatabase(2, *cards);
    const auto messages = ui.messages();
    // A failed save counts as untold if it gave no message, more than one, or another text. The
    // count is kept rather than asserted here because the sweep calls this many times, and the
    // tests check for zero at the end.
    if (result == SaveResult::Failed &&
        (messages.size() != 1 || messages[0].text != store::kWriteRecoveryText))
      ++untoldFailures;
    return result == SaveResult::Saved;
  }

  // The file as the next start of the program would find it.
  void expectFileHolds(int records, const discovery::CardNetworks& expectedCards) {
    ScriptedUserInterface quiet;
    DeviceDatabase reloaded(db.path(), quiet);
    // Starting from -1 shows that the 2 expected below came from the file.
    std::int32_t card = -1;
    auto loaded = std::make_unique<discovery::CardNetworks>();
    ASSERT_EQ(reloaded.loadDatabase(card, *loaded), LoadResult::Loaded);
    EXPECT_EQ(card, 2);
    EXPECT_TRUE(*loaded == expectedCards);
    ASSERT_EQ(reloaded.recordCount(), records);
    for (int i = 0; i < records; ++i) EXPECT_EQ(reloaded.record(i), stateRecord(i));
    EXPECT_EQ(reloaded.columnLayout(), db.columnLayout());
  }

  // Members are built in the order they are declared, so the folder and the user interface must
  // stay above the database, whose constructor takes both.
  TempFolder folder;
  ScriptedUserInterface ui;
  DeviceDatabase db;
  std::unique_ptr<discovery::CardNetworks> cards = std::make_unique<discovery::CardNetworks>();
  int untoldFailures = 0;
};

TEST_F(DatabaseSaveFaults, EveryInterruptedSaveKeepsThePreviousDatabase) {
  fillDatabase(db, 2, 100);
  fillCards(*cards, 0);
  ASSERT_TRUE(save());
  // The second state differs in record count, layout and card contents, so a mix of old and new
  // would not match either one.
  fillDatabase(db, 3, 200);
  fillCards(*cards, 50);

  const InterruptedSaves sweep =
      sweepInterruptedSaves(db.path(), db.encode(2, *cards).size(), [this] { return save(); });
  reportFigures("database", sweep);
  EXPECT_EQ(untoldFailures, 0);
  expectFileHolds(3, *cards);
}

TEST_F(DatabaseSaveFaults, FirstSaveOnAFullDiskLeavesNoFile) {
  fillDatabase(db, 1, 100);
  expectFullDiskKeepsTheFile(db.path(), [this] { return save(); });
  EXPECT_EQ(untoldFailures, 0);
  // An empty folder also rules out a leftover temporary file.
  EXPECT_TRUE(folder.names().empty());
}

TEST_F(DatabaseSaveFaults, FullDiskKeepsThePreviousDatabaseAndSaysSo) {
  fillDatabase(db, 2, 100);
  fillCards(*cards, 0);
  ASSERT_TRUE(save());
  // A copy is needed because the next fill overwrites the same cards.
  const auto previousCards = *cards;
  fillDatabase(db, 4, 300);
  fillCards(*cards, 9);

  expectFullDiskKeepsTheFile(db.path(), [this] { return save(); });
  EXPECT_EQ(untoldFailures, 0);
  fillDatabase(db, 2, 100);  // what the file must still hold
  expectFileHolds(2, previousCards);
}

struct RuleFileCase {
  const char* name;
  const char* file;
  const char* keyPrefix;
};

class RuleSaveFaults : public ::testing::TestWithParam<RuleFileCase> {
 protected:
  // Reads the file into a new list, so nothing from the list that was saved can hide a loss.
  qos::RuleList reload() const {
    qos::RuleList list = qos::newRuleList();
    qos::loadRuleFile(list, folderPath(), GetParam().file);
    return list;
  }
  std::string folderPath() const { return std::filesystem::path(path()).parent_path().string(); }
  std::string path() const { return folder.file(GetParam().file); }

  TempFolder folder;
};

// Nine rules less the dropped one leave eight. Putting key 0 again replaces its CAP0 in place, so
// the first entry read back must hold CAP3.
TEST_P(RuleSaveFaults, EveryInterruptedSaveKeepsThePreviousRules) {
  const auto& c = GetParam();
  ASSERT_TRUE(qos::saveRuleFile(ruleList(c.keyPrefix, 6), folderPath(), c.file));
  qos::RuleList changed = ruleList(c.keyPrefix, 9);
  qos::dropRuleEntry(changed, std::string(c.keyPrefix) + "2");
  qos::putRuleEntry(changed, std::string(c.keyPrefix) + "0", "CAP3");

  const InterruptedSaves sweep = sweepInterruptedSaves(path(), ruleFileSize(changed), [&] {
    return qos::saveRuleFile(changed, folderPath(), c.file);
  });
  reportFigures(c.file, sweep);
  const qos::RuleList reread = reload();
  EXPECT_EQ(qos::countRuleEntries(reread, false), 8);
  EXPECT_EQ(reread.entries().front(),
            (qos::RuleEntry{true, std::string(c.keyPrefix) + "0", "CAP3"}));
}

// No file exists beforehand, so the rules found at the end can come only from the sweep's
// completed save.
TEST_P(RuleSaveFaults, EveryInterruptedFirstSaveLeavesNoFile) {
  const qos::RuleList rules = ruleList(GetParam().keyPrefix, 4);
  sweepInterruptedSaves(path(), ruleFileSize(rules),
                        [&] { return qos::saveRuleFile(rules, folderPath(), GetParam().file); });
  EXPECT_EQ(reload().entries(), rules.entries());
}

TEST_P(RuleSaveFaults, FullDiskKeepsThePreviousRules) {
  const auto& c = GetParam();
  ASSERT_TRUE(qos::saveRuleFile(ruleList(c.keyPrefix, 3), folderPath(), c.file));
  // The replacement has other keys and another count, so any part of it reaching the file would
  // show.
  expectFullDiskKeepsTheFile(
      path(), [&] { return qos::saveRuleFile(ruleList("other", 5), folderPath(), c.file); });
  EXPECT_EQ(reload().entries(), ruleList(c.keyPrefix, 3).entries());
}

INSTANTIATE_TEST_SUITE_P(QosFiles, RuleSaveFaults,
                         ::testing::Values(RuleFileCase{"Ip", qos::kIpRuleFile, "192.168.1."},
                                           RuleFileCase{"Mac", qos::kMacRuleFile,
                                                        "02:C0:11:00:00:"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter log is rewritten whole for each entry; a log that has not yet
// reached its 21 lines and one that has are both kept when the disk fails.
class ParameterLogFaults : public ::testing::TestWithParam<int> {
 protected:
  static std::vector<std::uint8_t> image() {
    std::vector<std::uint8_t> bytes(discovery::kParameterImageSize);
    // The product is cut to a byte, so index 37 gives 259 and is stored as 3. The first 256 bytes
    // all differ, which makes shifted data visible.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
  }
  // Whether the file changed: the entry was written.
  bool append() {
    // Success is judged from the file's bytes. With no log yet, the first entry counts as written
    // once the file can be read and isn't empty.
    std::vector<std::uint8_t> before, after;
    readWholeFile(path, before);
    security::appendParameterLog(path, security::kLogRam, image());
    return readWholeFile(path, after) && after != before;
  }
  // The size the next entry gives the log, found on a copy of it.
  std::size_t sizeAfterAppend() const {
    // The copy lives in a second folder, so the one under test gains no extra file.
    const std::string copy = scratch.file("copy.log");
    std::vector<std::uint8_t> bytes;
    readWholeFile(path, bytes);
    // EXPECT is used because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(writeFileAtomically(copy, bytes));
    security::appendParameterLog(copy, security::kLogRam, image());
    EXPECT_TRUE(readWholeFile(copy, bytes));
    return bytes.size();
  }

  TempFolder folder, scratch;
  std::string path = folder.file("Corvane Utility.log");
};

TEST_P(ParameterLogFaults, EveryInterruptedEntryKeepsThePreviousLog) {
  for (int i = 0; i < GetParam(); ++i) ASSERT_TRUE(append());
  // The size is worked out before the sweep begins, so its own writes meet no injected failure.
  const InterruptedSaves sweep =
      sweepInterruptedSaves(path, sizeAfterAppend(), [this] { return append(); });
  reportFigures("parameter log", sweep);
  setAtomicWriteFailureAfter(0);
  EXPECT_FALSE(append()) << "a full disk loses the entry, not the log";
  // The failure setting outlives this call, so it must be switched off or later atomic writes
  // would fail too.
  setAtomicWriteFailureAfter(-1);
}

INSTANTIATE_TEST_SUITE_P(Entries, ParameterLogFaults, ::testing::Values(0, 2, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Before"; });

}  // namespace
}  // namespace corvane::test
