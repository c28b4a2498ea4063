// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "support/temp_folder.h"

namespace corvane::store {
namespace {

using discovery::CardNetworks;
using discovery::fixedText;

// The file layout, written out here independently of the code under test.
constexpr std::size_t kCardsAt = 8;
// 45 leading bytes, 32 slots of 509, 33 bytes of rates, a 4-byte count, a 16-byte key and a
// 40-byte name make 45 + 16288 + 93 = 16426.
constexpr std::size_t kCardBytes = 16426;
constexpr std::size_t kSlotsAt = 45;
// Fields are packed without padding: rates start at 420 and take 33 bytes, the key 16 from 453,
// the name 40 from 469, ending at 509.
constexpr std::size_t kSlotBytes = 509;
// 8 + 8 * 16426: the record count follows the last card directly.
constexpr std::size_t kCountAt = 131416;
constexpr std::size_t kRecordBytes = 198;
constexpr std::size_t kTailBytes = 48;  // column order, widths, sort direction and column

// Builds a database file field by field at the offsets of the layout.
class FixtureFile {
 public:
  // A negative count is stored as given but adds no room for records, so the tail then sits right
  // behind the count. Three records give 131420 + 594 + 48 = 132062 bytes, all zero until filled.
  explicit FixtureFile(int recordCount, std::int32_t version = 306)
      : bytes_(kCountAt + 4 + kRecordBytes * static_cast<std::size_t>(std::max(recordCount, 0)) +
               kTailBytes) {
    le32(0, static_cast<std::uint32_t>(version));
    le32(4, 3);  // currentCard
    for (std::size_t card = 0; card < 8; ++card) fillCard(card);
    le32(kCountAt, static_cast<std::uint32_t>(recordCount));
    for (int i = 0; i < recordCount; ++i) fillRecord(static_cast<std::size_t>(i));
    const std::size_t tail = bytes_.size() - kTailBytes;
    const std::int32_t order[5] = {4, 3, 2, 1, 0};
    // The -2 stands at index 1, whereas the default layout has it at index 4, so a loaded layout
    // cannot pass for the default.
    const std::int32_t widths[5] = {120, -2, 55, 60, 300};
    for (std::size_t i = 0; i < 5; ++i) {
      le32(tail + 4 * i, static_cast<std::uint32_t>(order[i]));
      le32(tail + 20 + 4 * i, static_cast<std::uint32_t>(widths[i]));
    }
    le32(tail + 40, 0);  // sortDirection
    le32(tail + 44, 3);  // sortColumn
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  void writeTo(const std::string& path) const { test::writeBytes(path, bytes_); }

 private:
  // Least significant byte first whatever the host's own order: 0x01020304 becomes 04 03 02 01.
  void le32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void le64(std::size_t at, std::uint64_t v) {
    le32(at, static_cast<std::uint32_t>(v));
    le32(at + 4, static_cast<std::uint32_t>(v >> 32));
  }
  // Copies the bit pattern, since the file holds doubles as eight raw bytes at offsets that need
  // not be aligned.
  void real(std::size_t at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    le64(at, bits);
  }
  // Writes no end mark; the buffer starts zeroed, so the rest of the field stays zero. The text
  // must fit its field, or it runs into the next.
  void text(std::size_t at, const std::string& s) { std::memcpy(&bytes_[at], s.data(), s.size()); }
  void mac(std::size_t at, std::uint8_t a, std::uint8_t b) {
    const std::uint8_t m[6] = {0x00, 0xB0, 0x52, 0x10, a, b};
    std::memcpy(&bytes_[at], m, 6);
  }
  // 33 bytes: two counters, three doubles and a flag. The second counter is seed + 1, so swapped
  // counters show up.
  void rates(std::size_t at, std::uint32_t seed) {
    le32(at, seed);
    le32(at + 4, seed + 1);
    real(at + 8, 85.0);
    real(at + 16, 14.0);
    real(at + 24, 200.0);
    bytes_[at + 32] = 1;
  }
  // The address, vendor text and rates carry the card or slot number, so a read from the wrong
  // slot gives a visible mismatch. Slot 31 has the rate seed 1031.
  void fillSlot(std::size_t at, std::uint8_t card, std::uint8_t slot) {
    le32(at, 1);
    mac(at + 4, card, slot);
    bytes_[at + 60] = 2;  // missesLeft
    le32(at + 61, 2);     // remoteType: Turbo
    text(at + 65, "Vendor " + std::to_string(slot));
    text(at + 145, "Product");
    // Bytes 225 to 409 are filled and 410 stays zero as the end mark, just before replyCount at
    // 411.
    text(at + 225, std::string(185, 'F'));  // firmwareText filled to its last text byte
    le32(at + 411, 0x01020304);             // replyCount
    le32(at + 415, 9);                      // missCount
    bytes_[at + 419] = 1;                   // typeChanged
    rates(at + 420, 1000u + slot);
    for (std::size_t i = 0; i < 16; ++i) bytes_[at + 453 + i] = static_cast<std::uint8_t>(0xA0 + i);
    text(at + 469, "Slot net");
  }
  void fillCard(std::size_t card) {
    const std::size_t at = kCardsAt + card * kCardBytes;
    const auto c = static_cast<std::uint8_t>(card);
    mac(at, 0xCA, c);
    le32(at + 6, card % 2);
    le32(at + 10, 4);
    mac(at + 14, 0x01, c);
    fillSlot(at + kSlotsAt, c, 0);
    // Only the first and last slots are filled, so the loader must find slot 31 by its offset, 45
    // + 31 * 509 = 15824, and leave those between empty.
    fillSlot(at + kSlotsAt + 31 * kSlotBytes, c, 31);
    rates(at + 16333, 77);
    le32(at + 16366, 2);
    for (std::size_t i = 0; i < 16; ++i)
      bytes_[at + 16370 + i] = static_cast<std::uint8_t>(card + i);
    // 39 letters and a final zero fill the 40-byte field; card 5 gets 'f'.
    text(at + 16386, std::string(39, static_cast<char>('a' + card)));
  }
  void fillRecord(std::size_t i) {
    // Record 2 starts at 131416 + 4 + 2 * 198 = 131816.
    const std::size_t at = kCountAt + 4 + i * kRecordBytes;
    text(at, "Device " + std::to_string(i + 1));
    mac(at + 35, 0x20, static_cast<std::uint8_t>(i));
    text(at + 41, "PASS-" + std::to_string(i));
    bytes_[at + 79] = 1;  // verifiedFlag
    text(at + 97, "Home network");
    for (std::size_t k = 0; k < 16; ++k)
      bytes_[at + 149 + k] = static_cast<std::uint8_t>(i * 16 + k);
    le64(at + 190, 0x0000000165A0BC00ull + i);
  }

  std::vector<std::uint8_t> bytes_;
};

Mac fixtureMac(std::uint8_t a, std::uint8_t b) { return Mac{0x00, 0xB0, 0x52, 0x10, a, b}; }

class DatabaseTest : public ::testing::Test {
 protected:
  // Folder and user interface are declared before db and so exist when it is built. The callback
  // records each layout handed to the remote list, so tests can count how often one was applied,
  // not just which.
  DatabaseTest() : db(folder.file("Corvane.data"), ui) {
    db.remoteList.applyColumnLayout = [this](const ColumnLayout& layout) {
      applied.push_back(layout);
    };
  }

  DeviceRecord namedRecord(const std::string& name, std::uint8_t last) {
    DeviceRecord record;
    discovery::setFixedText(record.recordName, name);
    record.recordMac = fixedMac(last);
    return record;
  }
  static Mac fixedMac(std::uint8_t last) { return Mac{0x00, 0x0B, 0x3B, 0x00, 0x00, last}; }
  // ASSERT_EQ leaves only this helper, which keeps messages[0] from being read when there is none;
  // the calling test goes on.
  void expectOneMessage(const char* text, const char* caption, MessageIcon icon) const {
    const auto messages = ui.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, text);
    EXPECT_EQ(messages[0].caption, caption);
    EXPECT_EQ(messages[0].icon, icon);
  }

  test::TempFolder folder;
  ScriptedUserInterface ui;
  DeviceDatabase db;
  std::int32_t currentCard = 0;
  std::unique_ptr<CardNetworks> cards = std::make_unique<CardNetworks>();
  std::vector<ColumnLayout> applied;
};

TEST_F(DatabaseTest, FixtureLoadsFieldByFieldAndSavesBackByteForByte) {
  const FixtureFile fixture(3);
  fixture.writeTo(db.path());

  ASSERT_EQ(db.loadDatabase(currentCard, *cards), LoadResult::Loaded);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(currentCard, 3);

  const auto& card5 = (*cards)[5];
  EXPECT_EQ(card5.cardMac, fixtureMac(0xCA, 5));
  EXPECT_EQ(card5.localPresent, 1);
  EXPECT_EQ(card5.localType, 4);
  EXPECT_EQ(card5.localMac, fixtureMac(0x01, 5));
  EXPECT_EQ(card5.presentCount, 2);
  EXPECT_EQ(card5.networkKey[15], 5 + 15);
  EXPECT_EQ(fixedText(card5.networkName), std::string(39, 'f'));
  EXPECT_EQ(card5.networkStats.fails, 77u);
  const auto& slot = card5.remotes[31];
  EXPECT_EQ(slot.present, 1);
  EXPECT_EQ(slot.mac, fixtureMac(5, 31));
  EXPECT_EQ(slot.missesLeft, 2);
  EXPECT_EQ(slot.remoteType, 2);
  EXPECT_EQ(fixedText(slot.vendorText), "Vendor 31");
  EXPECT_EQ(fixedText(slot.productText), "Product");
  EXPECT_EQ(fixedText(slot.firmwareText).size(), 185u);
  EXPECT_EQ(slot.replyCount, 0x01020304u);
  EXPECT_EQ(slot.missCount, 9u);
  EXPECT_EQ(slot.typeChanged, 1);
  EXPECT_EQ(slot.rates.fails, 1031u);
  EXPECT_EQ(slot.rates.drops, 1032u);
  EXPECT_EQ(slot.rates.currentMbps, 85.0);
  EXPECT_EQ(slot.rates.lowestMbps, 14.0);
  EXPECT_EQ(slot.rates.highestMbps, 200.0);
  EXPECT_EQ(slot.rates.rateChanged, 1);
  EXPECT_EQ(slot.networkKey[0], 0xA0);
  EXPECT_EQ(fixedText(slot.networkName), "Slot net");
  // Slot 1 was not filled and must stay zero, which shows that slot 0 did not spill over.
  EXPECT_EQ(card5.remotes[1].mac, kZeroMac);

  ASSERT_EQ(db.recordCount(), 3);
  const DeviceRecord& record = db.record(2);
  EXPECT_EQ(fixedText(record.recordName), "Device 3");
  EXPECT_EQ(record.recordMac, fixtureMac(0x20, 2));
  EXPECT_EQ(fixedText(record.devicePassword), "PASS-2");
  EXPECT_EQ(record.verifiedFlag, 1);
  EXPECT_EQ(fixedText(record.recordNetworkName), "Home network");
  EXPECT_EQ(record.recordKey[1], 2 * 16 + 1);
  EXPECT_EQ(record.lastSeenTime, 0x0000000165A0BC02ll);

  const ColumnLayout expected{{4, 3, 2, 1, 0}, {120, -2, 55, 60, 300}};
  EXPECT_EQ(db.columnLayout(), expected);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], expected);
  EXPECT_EQ(db.sortDirection, 0);
  EXPECT_EQ(db.sortColumn, 3);

  // No captureColumnLayout is set, so the loaded layout is written back, and each byte the loader
  // took must return to its place.
  ASSERT_EQ(db.saveDatabase(currentCard, *cards), SaveResult::Saved);
  EXPECT_EQ(test::readBytes(db.path()), fixture.bytes());
}

TEST_F(DatabaseTest, OldVersionIsNotReadAndStartsFresh) {
  // Version 305 against the accepted 306; the file is otherwise well formed, so the version alone
  // decides.
  FixtureFile(3, 305).writeTo(db.path());
  // Put in before loading, to show that a fresh start also clears records already held in memory.
  db.appendRecord(namedRecord("Old", 1));
  // Detection finds an AV device on whichever card is asked, hence the name HomePlugAV below.
  db.detection.detectAvLocalDevices = [] { return true; };

  EXPECT_EQ(db.loadDatabase(currentCard, *cards), LoadResult::FreshStart);
  EXPECT_EQ(db.recordCount(), 0);
  EXPECT_EQ(currentCard, 0);
  EXPECT_EQ((*cards)[3].cardMac, kZeroMac);  // nothing of the file was taken
  EXPECT_EQ(fixedText((*cards)[7].networkName), "HomePlugAV");
  // Unlike a missing file, a refused version leaves the list's layout alone.
  EXPECT_TRUE(applied.empty());
  const auto messages = ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.starts_with("Unexpected condition reading database. Attempting to recover."));
  EXPECT_NE(messages[0].text.find("its version is 305"), std::string::npos) << messages[0].text;
  EXPECT_EQ(messages[0].caption, "Attention!");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
}

TEST_F(DatabaseTest, MissingFileRunsDetectionOnEveryCardAndAppliesTheDefaultLayout) {
  int opened = 0, avProbes = 0, turboProbes = 0;
  db.detection.openAllCards = [&] { ++opened; };
  db.detection.detectAvLocalDevices = [&] { return ++avProbes > 6; };  // found from the 7th card on
  // Asked only where no AV device was found, which is cards 0 to 5, hence 6 probes. Odd calls fail
  // and even ones succeed: cards 0, 2 and 4 get the scanning text, 1, 3 and 5 become HomePlug.
  db.detection.detectTurboLocalDevices = [&] { return ++turboProbes % 2 == 0; };
  // Card index and count start from non-zero values, so that the zeros expected below prove a
  // reset.
  currentCard = 2;
  (*cards)[2].presentCount = 5;

  EXPECT_EQ(db.loadDatabase(currentCard, *cards), LoadResult::FreshStart);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(avProbes, 8);
  EXPECT_EQ(turboProbes, 6);
  const char* expected[8] = {"Scanning..Re-Click after few secs",
                             "HomePlug",
                             "Scanning..Re-Click after few secs",
                             "HomePlug",
                             "Scanning..Re-Click after few secs",
                             "HomePlug",
                             "HomePlugAV",
                             "HomePlugAV"};
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(fixedText((*cards)[i].networkName), expected[i]) << i;
  EXPECT_EQ((*cards)[2].presentCount, 0);
  EXPECT_EQ(currentCard, 0);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], ColumnLayout{});
  EXPECT_EQ(ColumnLayout{}.widths[4], -2);
  EXPECT_TRUE(ui.messages().empty());
}

// Every count the store can hold loads (an emptied table too); a count that
// names no records keeps the cards and the layout. (Wrong counts over records:
// the damaged-file table.)
TEST_F(DatabaseTest, RecordCountsFromZeroToAHundredLoad) {
  struct Case {
    int count;
    LoadResult result;
    int loaded;
  } cases[] = {
      {1, LoadResult::Loaded, 1},       {32, LoadResult::Loaded, 32},
      {33, LoadResult::Loaded, 33},     {40, LoadResult::Loaded, 40},
      {100, LoadResult::Loaded, 100},   {0, LoadResult::Loaded, 0},
      {-1, LoadResult::CountRefused, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The loop reuses one interface and database, so what earlier rounds left must go before
    // messages and layouts are counted.
    ui.clear();
    applied.clear();
    *cards = CardNetworks{};
    FixtureFile(c.count).writeTo(db.path());

    EXPECT_EQ(db.loadDatabase(currentCard, *cards), c.result);
    EXPECT_EQ(db.recordCount(), c.loaded);
    if (c.loaded) {
      EXPECT_EQ(fixedText(db.record(c.loaded - 1).recordName),
                "Device " + std::to_string(c.loaded));
    }
    // Holds for the refused count of -1 as well: the cards come before the count in the file and
    // are kept.
    EXPECT_EQ((*cards)[7].cardMac, fixtureMac(0xCA, 7));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].widths[4], 300);  // found behind the records the count names
    EXPECT_EQ(db.sortColumn, 3);
    if (c.result == LoadResult::Loaded) {
      EXPECT_TRUE(ui.messages().empty());
    } else {
      expectOneMessage("Unexpected condition reading database. Attempting to recover.",
                       "Problem Occurred", MessageIcon::Warning);
    }
  }
}

// A file cut short keeps what came before the cut, never a partial field.
TEST_F(DatabaseTest, TruncatedFileKeepsOnlyWholeFields) {
  const FixtureFile fixture(3);
  const std::size_t records = kCountAt + 4;
  // Several lengths stop one byte short: 7 lacks a byte of currentCard, the next the last byte of
  // card 0, records - 1 the last byte of the count, and records + 198 + 197 the last byte of the
  // second record, so one record remains.
  struct Case {
    std::size_t length;
    int cardMacsLoaded;
    int records;
  } cases[] = {
      {0, 0, 0},
      {7, 0, 0},
      {kCardsAt + kCardBytes - 1, 0, 0},
      {kCardsAt + 3 * kCardBytes + 100, 3, 0},
      {records - 1, 8, 0},
      {records + kRecordBytes + 197, 8, 1},
      {fixture.bytes().size() - 1, 8, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    *cards = CardNetworks{};
    applied.clear();
    db.clearRecords();
    test::writeBytes(db.path(), {fixture.bytes().begin(), fixture.bytes().begin() + c.length});

    EXPECT_EQ(db.loadDatabase(currentCard, *cards), LoadResult::Truncated);
    int macs = 0;
    // A card counts as loaded only if it was read whole: at three cards and 100 bytes, card 3's
    // address is in the file but must not appear.
    for (const auto& card : *cards) macs += card.cardMac != kZeroMac;
    EXPECT_EQ(macs, c.cardMacsLoaded);
    EXPECT_EQ(db.recordCount(), c.records);
    EXPECT_TRUE(applied.empty());
  }
}

TEST_F(DatabaseTest, DeletingEveryRecordIsSavedAndStaysDeleted) {
  FixtureFile(2).writeTo(db.path());
  ASSERT_EQ(db.loadDatabase(currentCard, *cards), LoadResult::Loaded);
  ASSERT_EQ(db.recordCount(), 2);
  while (db.recordCount() > 0) db.removeRecord(1);
  ASSERT_EQ(db.saveDatabase(currentCard, *cards), SaveResult::Saved);

  // The next start reads an empty table, not the old names and passwords.
  ScriptedUserInterface nextUi;
  // A second object on the same path sees only what reached the disk.
  DeviceDatabase next(db.path(), nextUi);
  std::int32_t nextCard = 0;
  auto nextCards = std::make_unique<CardNetworks>();
  EXPECT_EQ(next.loadDatabase(nextCard, *nextCards), LoadResult::Loaded);
  EXPECT_EQ(next.recordCount(), 0);
  EXPECT_EQ(nextCard, 3);
  // No records leaves 131416 + 4 + 48 = 131468 bytes, so no old name or password remains behind
  // the count.
  EXPECT_EQ(test::readBytes(db.path()).size(), kCountAt + 4 + kTailBytes);
}

TEST_F(DatabaseTest, FailedSaveKeepsThePreviousDatabase) {
  db.appendRecord(namedRecord("First", 1));
  ASSERT_EQ(db.saveDatabase(0, *cards), SaveResult::Saved);
  const auto before = test::readBytes(db.path());
  db.appendRecord(namedRecord("Second", 2));

  // Two records make a file of 131420 + 396 + 48 = 131864 bytes, so the limit strikes in the
  // middle of the cards.
  setAtomicWriteFailureAfter(70000);  // the disk fills up half-way
  const SaveResult result = db.saveDatabase(0, *cards);
  // Switched off before any check: the setting lies outside the fixture and would otherwise stay
  // on for later saves.
  setAtomicWriteFailureAfter(-1);

  EXPECT_EQ(result, SaveResult::Failed);
  EXPECT_EQ(test::readBytes(db.path()), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Corvane.data"});  // no temporary left
  expectOneMessage("Unexpected condition writing database. Attempting to recover.",
                   "Problem Occurred", MessageIcon::Error);
}

TEST_F(DatabaseTest, FileIsOwnerOnlyEvenWhenTheOldOneWasOpenToAll) {
  FixtureFile(1).writeTo(db.path());
  ::chmod(db.path().c_str(), 0666);
  db.appendRecord(namedRecord("Secret keeper", 1));
  // The old file's open mode must not carry over to the one that replaces it.
  ASSERT_EQ(db.saveDatabase(0, *cards), SaveResult::Saved);
  struct stat info {};
  ASSERT_EQ(::stat(db.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DatabaseTest, SaveTakesTheListsCurrentLayout) {
  const ColumnLayout dragged{{1, 0, 2, 4, 3}, {10, 20, 30, 40, 50}};
  // Saving asks the list for its present layout, so a drag since loading is stored. The values
  // differ from the default, so the reloaded object can have them only from the file.
  db.remoteList.captureColumnLayout = [&] { return std::optional<ColumnLayout>(dragged); };
  db.appendRecord(namedRecord("A", 1));
  ASSERT_EQ(db.saveDatabase(0, *cards), SaveResult::Saved);

  DeviceDatabase reloaded(db.path(), ui);
  EXPECT_EQ(reloaded.loadDatabase(currentCard, *cards), LoadResult::Loaded);
  EXPECT_EQ(reloaded.columnLayout(), dragged);
  EXPECT_EQ(reloaded.recordCount(), 1);
}

TEST_F(DatabaseTest, FindsReturnOneBasedIndexesOfTheFirstMatch) {
  db.appendRecord(namedRecord("Kitchen", 1));
  db.appendRecord(namedRecord("Office", 2));
  // Same name and address as record 2 but another key: name and address searches must stop at 2,
  // while the key search has to go on to 3.
  DeviceRecord twin = namedRecord("Office", 2);
  twin.recordKey = security::deriveNetworkMembershipKey("Private1");
  db.appendRecord(twin);

  EXPECT_EQ(db.findRecordByMac(fixedMac(2)), 2);
  EXPECT_EQ(db.findRecordByMac(fixedMac(9)), 0);
  EXPECT_EQ(db.findRecordByMacText("00:0B:3B:00:00:01"), 1);
  EXPECT_EQ(db.findRecordByMacText("00:0b:3b:00:00:01"), 0);  // exact text only
  EXPECT_EQ(db.findRecordByName("Office"), 2);
  EXPECT_EQ(db.findRecordByName("office"), 0);
  EXPECT_EQ(db.findRecordByName("Offic"), 0);

  security::KeyBlock key = security::deriveNetworkMembershipKey("Private1");
  EXPECT_EQ(db.findRecordByKey(key, security::Family::Av), 3);
  key[12] ^= 0xFF;  // only the first 8 bytes decide
  EXPECT_EQ(db.findRecordByKey(key, security::Family::Av), 3);
  // The same key bytes under another family do not match.
  EXPECT_EQ(db.findRecordByKey(key, security::Family::Turbo), 0);
  key[0] ^= 0xFF;
  EXPECT_EQ(db.findRecordByKey(key, security::Family::Av), 0);
  EXPECT_EQ(db.recordAt(0), nullptr);
  EXPECT_EQ(db.recordAt(4), nullptr);
  // recordAt counts from 1 and gives null outside the table, while record counts from 0.
  EXPECT_EQ(db.recordAt(3), &db.record(2));
}

TEST_F(DatabaseTest, NewDeviceNamesFollowTheCountThenTheLowestFreeNumber) {
  for (const char* name : {"Device 1", "Lounge", "Device 3"}) db.appendRecord(namedRecord(name, 1));
  // Three records make the first candidate 3 + 1 = 4, which is free and is taken although Device 2
  // is free too.
  EXPECT_EQ(db.freeDeviceName(), "Device 4");
  db.appendRecord(namedRecord("Device 5", 2));
  EXPECT_EQ(db.freeDeviceName(), "Device 2");  // "Device 5" is taken; 1 as well
}

TEST_F(DatabaseTest, TableHoldsAHundredRecordsAndRemovalClosesTheGap) {
  // An append returns the new record's one-based index, which leaves 0 to say that the table is
  // full.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(db.appendRecord(namedRecord("R" + std::to_string(i), 1)), i + 1);
  EXPECT_EQ(db.appendRecord(namedRecord("Too many", 1)), 0);
  EXPECT_EQ(db.recordCount(), 100);

  EXPECT_TRUE(db.removeRecord(1));
  // Index 0 is what the finds return for no match, so removing it must do nothing.
  EXPECT_FALSE(db.removeRecord(0));
  EXPECT_EQ(db.recordCount(), 99);
  EXPECT_EQ(fixedText(db.record(0).recordName), "R1");
  EXPECT_EQ(fixedText(db.record(98).recordName), "R99");
  // The place freed at the end is reset, so no copy of R99 stays behind the count.
  EXPECT_EQ(db.record(99), DeviceRecord{});

  ASSERT_EQ(db.saveDatabase(0, *cards), SaveResult::Saved);
  DeviceDatabase reloaded(db.path(), ui);
  EXPECT_EQ(reloaded.loadDatabase(currentCard, *cards), LoadResult::Loaded);
  EXPECT_EQ(reloaded.recordCount(), 99);
}

TEST(DatabaseFileName, IsTheProgramTitleWithDataExtension) {
  EXPECT_EQ(databaseFileName("Corvane Utility"), "Corvane Utility.data");
}

}  // namespace
}  // namespace corvane::store
