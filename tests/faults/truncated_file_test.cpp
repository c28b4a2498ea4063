// SPDX-License-Identifier: GPL-3.0-or-later
// Files cut short at every length, as a full disk or a crash of another
// program may leave them: each loads exactly the whole fields before the cut.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "saved_state.h"
#include "store/preferences.h"
#include "support/temp_folder.h"
#include "support/write_faults.h"

namespace corvane::test {
namespace {

using store::ColumnLayout;
using store::DeviceDatabase;
using store::LoadResult;

// The database file layout, written out here apart from the code under test.
constexpr std::size_t kCurrentCardEnd = 8;
constexpr std::size_t kCardsAt = 8;
constexpr std::size_t kCardBytes = 16426;
constexpr std::size_t kRecordsAt = 131420;
constexpr std::size_t kRecordBytes = 198;
constexpr std::size_t kLayoutPartEnds[] = {20, 40, 44, 48};  // order, widths, direction, column
constexpr int kRecords = 3;
constexpr std::int32_t kSavedCard = 5;

void cutTo(const std::string& path, std::size_t length) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
}

class TruncatedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    DeviceDatabase db(path, ui);
    fillDatabase(db, kRecords, 70);
    fillCards(*full, 3);
    ASSERT_EQ(db.saveDatabase(kSavedCard, *full), store::SaveResult::Saved);
    ASSERT_TRUE(readWholeFile(path, bytes));
    fullLayout = db.columnLayout();
  }

  // Loads the first `length` bytes into a fresh database and compares every
  // part of the result with what the cut leaves whole.
  testing::AssertionResult loadsWholeFieldsOnly(std::size_t length) {
    ScriptedUserInterface quiet;
    DeviceDatabase db(path, quiet);
    int applied = 0;
    db.remoteList.applyColumnLayout = [&](const ColumnLayout&) { ++applied; };
    std::int32_t card = -1;
    auto cards = std::make_unique<discovery::CardNetworks>();

    const LoadResult result = db.loadDatabase(card, *cards);
    const bool whole = length == bytes.size();
    if (result != (whole ? LoadResult::Loaded : LoadResult::Truncated))
      return testing::AssertionFailure() << "result " << static_cast<int>(result);
    if (card != (length >= kCurrentCardEnd ? kSavedCard : -1))
      return testing::AssertionFailure() << "current card " << card;
    for (std::size_t i = 0; i < cards->size(); ++i) {
      const bool taken = length >= kCardsAt + (i + 1) * kCardBytes;
      if (!((*cards)[i] == (taken ? (*full)[i] : discovery::CardNetwork{})))
        return testing::AssertionFailure() << "card " << i;
    }
    if (auto records = recordsMatch(db, length); !records) return records;
    if (auto layout = layoutMatches(db, length); !layout) return layout;
    if (applied != (whole ? 1 : 0)) return testing::AssertionFailure() << "layout applied";
    return keptAsideAndTold(quiet, whole);
  }

  // A cut file is moved aside, owner-only, and the message names where; it is
  // moved back so that the sweep can cut it shorter.
  testing::AssertionResult keptAsideAndTold(const ScriptedUserInterface& told, bool whole) const {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("")))
      if (entry.path().filename().string().starts_with("Corvane Utility.data.damaged-")) kept.push_back(entry.path());
    if (whole) {
      if (!told.messages().empty()) return testing::AssertionFailure() << "a message was shown";
      if (!kept.empty()) return testing::AssertionFailure() << "a whole file was moved aside";
      return testing::AssertionSuccess();
    }
    if (kept.size() != 1) return testing::AssertionFailure() << kept.size() << " files kept aside";
    if (told.messages().size() != 1 || told.messages()[0].text.find(kept[0].string()) == std::string::npos)
      return testing::AssertionFailure() << "no message names the kept file";
    if ((std::filesystem::status(kept[0]).permissions() & std::filesystem::perms::all) !=
        (std::filesystem::perms::owner_read | std::filesystem::perms::owner_write))
      return testing::AssertionFailure() << "the kept file is not owner-only";
    std::filesystem::rename(kept[0], path);
    return testing::AssertionSuccess();
  }

  static testing::AssertionResult recordsMatch(const DeviceDatabase& db, std::size_t length) {
    const int expected =
        length < kRecordsAt
            ? 0
            : std::min<int>(kRecords, static_cast<int>((length - kRecordsAt) / kRecordBytes));
    if (db.recordCount() != expected)
      return testing::AssertionFailure() << db.recordCount() << " records";
    for (int i = 0; i < expected; ++i)
      if (!(db.record(i) == stateRecord(i))) return testing::AssertionFailure() << "record " << i;
    return testing::AssertionSuccess();
  }

  testing::AssertionResult layoutMatches(const DeviceDatabase& db, std::size_t length) const {
    const std::size_t tail = kRecordsAt + kRecords * kRecordBytes;
    const auto has = [&](std::size_t part) { return length >= tail + kLayoutPartEnds[part]; };
    const ColumnLayout fresh;
    if (db.columnLayout().order != (has(0) ? fullLayout.order : fresh.order))
      return testing::AssertionFailure() << "column order";
    if (db.columnLayout().widths != (has(1) ? fullLayout.widths : fresh.widths))
      return testing::AssertionFailure() << "column widths";
    if (db.sortDirection != (has(2) ? 0 : 1)) return testing::AssertionFailure() << "direction";
    if (db.sortColumn != (has(3) ? 3 : 1)) return testing::AssertionFailure() << "sort column";
    return testing::AssertionSuccess();
  }

  TempFolder folder;
  std::string path = folder.file("Corvane Utility.data");
  ScriptedUserInterface ui;
  std::unique_ptr<discovery::CardNetworks> full = std::make_unique<discovery::CardNetworks>();
  std::vector<std::uint8_t> bytes;
  ColumnLayout fullLayout;
};

// Every length from the whole file down, through the ends of its parts.
std::vector<std::size_t> cutsFrom(std::size_t size, const std::vector<std::size_t>& boundaries) {
  std::vector<std::size_t> lengths = faultPoints(size, boundaries);
  lengths.push_back(size);
  std::reverse(lengths.begin(), lengths.end());  // a file can only be cut shorter
  return lengths;
}

TEST_F(TruncatedDatabase, EveryLengthLoadsTheWholeFieldsBeforeTheCut) {
  const std::size_t tail = kRecordsAt + kRecords * kRecordBytes;
  ASSERT_EQ(bytes.size(), tail + kLayoutPartEnds[3]);
  std::vector<std::size_t> boundaries = {4, kCurrentCardEnd, kRecordsAt - 4};
  for (std::size_t i = 1; i <= discovery::kCardNetworkCount; ++i)
    boundaries.push_back(kCardsAt + i * kCardBytes);
  for (std::size_t i = 1; i <= kRecords; ++i) boundaries.push_back(kRecordsAt + i * kRecordBytes);
  for (const std::size_t end : kLayoutPartEnds) boundaries.push_back(tail + end);
  const auto lengths = cutsFrom(bytes.size(), boundaries);
  for (const std::size_t length : lengths) {
    cutTo(path, length);
    ASSERT_TRUE(loadsWholeFieldsOnly(length)) << "cut at " << length;
  }
  std::printf("[ figures  ] database: %zu truncated lengths loaded\n", lengths.size());
}

TEST(TruncatedPreferences, EveryLengthReadsZeroForTheFieldsItLacks) {
  TempFolder folder;
  store::Preferences values = store::defaultPreferences();
  values.oemOui[0] = 0x0A;
  store::setText(values.oemVendorName, "Maker");
  const std::vector<std::uint8_t> record = store::encodePreferences(values);
  const std::string path = folder.file(store::kPreferencesFileName);
  std::vector<std::uint8_t> longer = record;
  longer.resize(record.size() + 16, 0xEE);  // bytes past the record are not read
  ASSERT_TRUE(writeFileAtomically(path, longer));

  for (const std::size_t length : cutsFrom(longer.size(), {})) {
    cutTo(path, length);
    const std::vector<std::uint8_t> prefix(record.begin(),
                                           record.begin() + std::min(length, record.size()));
    ASSERT_EQ(store::encodePreferences(store::loadPreferences(folder.file(""))),
              store::encodePreferences(store::decodePreferences(prefix)))
        << "cut at " << length;
  }
  // An empty file is a record of zeros, not a missing one.
  const store::Preferences empty = store::loadPreferences(folder.file(""));
  EXPECT_EQ(empty.scanPeriod, 1);
  EXPECT_EQ(empty.programTitle[0], '\0');
  EXPECT_EQ(empty.diagnosticsLevel, 0);
}

// One line of a rule file and where it sits in the file.
struct RuleLine {
  std::string key, value;
  std::size_t start = 0;  // first byte of the key
};

TEST(TruncatedRuleFile, EveryLengthKeepsTheWholeLinesAndThePartOfTheLastOne) {
  TempFolder folder;
  const std::string setting = std::filesystem::path(folder.file("x")).parent_path().string();
  const std::string path = folder.file(qos::kIpRuleFile);
  std::vector<RuleLine> lines = {
      {"192.168.1.10", "CAP3"}, {"10.0.0.1", "CAP0"}, {"k", "v=w"}, {"fe80::1", "CAP2"}};
  std::string text;
  for (auto& line : lines) {
    if (line.key == "k") text += "junk line\r\n\r\n";  // lines that hold nothing
    line.start = text.size();
    text += line.key + "=" + line.value + "\r\n";
  }
  ASSERT_TRUE(writeFileAtomically(path, text));

  for (const std::size_t length : cutsFrom(text.size(), {})) {
    cutTo(path, length);
    qos::RuleList loaded = qos::newRuleList();
    ASSERT_TRUE(qos::loadRuleFile(loaded, setting, qos::kIpRuleFile));
    std::vector<qos::RuleEntry> expected;
    for (const auto& line : lines) {
      const std::size_t valueAt = line.start + line.key.size() + 1;
      if (length < valueAt) break;  // the cut falls before this line's "="
      // A cut inside the line end leaves its carriage return in the value.
      const std::size_t valueEnd =
          length >= valueAt + line.value.size() + 2 ? valueAt + line.value.size() : length;
      expected.push_back({true, line.key, text.substr(valueAt, valueEnd - valueAt)});
    }
    if (expected.empty()) expected.push_back({});  // the new list's free head entry
    ASSERT_EQ(loaded.entries(), expected) << "cut at " << length;
  }
}

}  // namespace
}  // namespace corvane::test
