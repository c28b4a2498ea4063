// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting records with their devices, freeing slots, dropping empty records.
#include "ui/device_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "list_fixture.h"

namespace corvane::ui {
namespace {

using test::mac;

// Builds a card table and a database by hand, runs the deletion helpers on them and compares the
// whole remaining state, not just the deleted entry. slotMacs and names flatten the slots and the
// records into vectors, so one comparison checks order, count and gaps together. The record
// deletion test also makes the list, because its callback has to take the row away. Password
// masking needs none of this and runs from a plain table.
class DeviceRecordsTest : public ::testing::Test, public test::ListFixture {
 protected:
  std::vector<Mac> slotMacs() const {
    std::vector<Mac> macs;
    for (const auto& d : card.remotes) macs.push_back(d.mac);
    return macs;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < database.recordCount(); ++i)
      out.emplace_back(discovery::fixedText(database.record(i).recordName));
    return out;
  }
};

TEST_F(DeviceRecordsTest, RemovingADeviceMovesTheLaterSlotsDown) {
  device(0, mac(0x11), 4, 10);
  device(1, mac(0x12), 4, 20);
  device(31, mac(0x1F), 4, 30);
  removeRemoteDevice(card, mac(0x11));
  std::vector<Mac> expected(discovery::kRemoteSlotCount, kZeroMac);
  // Later slots shift by exactly one and empty slots shift with them: the device in slot 31 lands
  // in 30 instead of closing up behind slot 0.
  expected[0] = mac(0x12);
  expected[30] = mac(0x1F);
  EXPECT_EQ(slotMacs(), expected);
  EXPECT_EQ(card.remotes[31], discovery::RemoteDevice{});

  const auto before = card;
  removeRemoteDevice(card, kZeroMac);  // a free slot is not a device
  removeRemoteDevice(card, mac(0x77));
  EXPECT_EQ(card, before);
}

TEST_F(DeviceRecordsTest, DeleteRecordTakesItsSlotAndRowAlong) {
  record("A", mac(0x11));
  record("B", mac(0x12));
  record("C", mac(0x13));
  device(0, mac(0x12), 4, 20);
  device(1, mac(0x13), 4, 30);
  makeList();
  refresh();
  // Record numbers count from 1 here, while record(i) counts from 0: number 2 is B, at index 1.
  deleteRecord(database, card, 2, [&](const Mac& m) { list->removeRowByMac(m); });
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(card.remotes[0].mac, mac(0x13));
  EXPECT_EQ(column(kNameColumn), QStringList({"C"}));

  // The last record: the count drops and no copy stays behind.
  deleteRecord(database, card, 2, nullptr);
  EXPECT_EQ(names(), std::vector<std::string>{"A"});
  EXPECT_EQ(database.record(1), store::DeviceRecord{});

  // One record is left, so 1 is the sole valid number; the others must change nothing.
  for (const int outside : {0, -1, 2}) deleteRecord(database, card, outside, nullptr);
  EXPECT_EQ(names(), std::vector<std::string>{"A"});
}

TEST_F(DeviceRecordsTest, PurgeDropsEveryRecordWithoutAnAddress) {
  record("empty 1", kZeroMac);
  record("A", mac(0x11));
  record("empty 2", kZeroMac);
  record("empty 3", kZeroMac);
  record("B", mac(0x12));
  purgeEmptyRecords(database);
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
  // Two of five records remain, so index 2 is the first one past the end and must be blank again.
  EXPECT_EQ(database.record(2), store::DeviceRecord{});
}

TEST(RemoteRows, PasswordsAreMaskedButTheirMarkerStaysReadable) {
  const struct {
    const char* password;
    const char* shown;
  } cases[] = {
      {"", ""},           {"secret", "******"},  {"CHECK secret", "CHECK ******"},
      {"Not abc", "Not ***"}, {"CHECK ", "CHECK "},  {"check x", "*******"},
      {"NotX", "****"},
  };
  // The marker counts only with its exact case and its space: "check x" becomes seven stars and
  // "NotX" four.
  for (const auto& c : cases) EXPECT_EQ(maskPassword(c.password), c.shown) << c.password;
}

}  // namespace
}  // namespace corvane::ui
