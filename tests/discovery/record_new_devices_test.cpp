// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "discovery/record_new_devices.h"
#include "discovery_bench.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"

namespace corvane::discovery {
namespace {

// Stations are placed in a card's remote table by hand, and recordNewDevices must add a named
// record for those not yet in the database and return how many it added.
constexpr Mac kLocal{0x00, 0xB0, 0x52, 0, 0, 1};
constexpr Mac kKnown{0x00, 0xB0, 0x52, 0, 0, 2};
constexpr Mac kAdded{0x00, 0xB0, 0x52, 0, 0, 3};

void putStation(CardNetwork& card, int slot, const Mac& mac) {
  card.remotes[static_cast<std::size_t>(slot)].mac = mac;
  card.remotes[static_cast<std::size_t>(slot)].present = 1;
}

std::string nameOf(const store::DeviceDatabase& database, const Mac& mac) {
  // Lookups count from 1 and record() from 0, hence the subtraction; the address must already be
  // recorded, or the index would be -1.
  return std::string(fixedText(database.record(database.findRecordByMac(mac) - 1).recordName));
}

TEST(RecordNewDevices, EveryNewDeviceIsNamedOnceAndTheLocalDeviceIsLeftAlone) {
  testing::TempDir folder;
  ScriptedUserInterface ui;
  store::DeviceDatabase database(folder.file("Corvane.data"), ui);
  CardNetwork card{};
  card.localPresent = 1;
  card.localMac = kLocal;
  putStation(card, 0, kKnown);

  EXPECT_EQ(recordNewDevices(database, card), 1);
  EXPECT_EQ(nameOf(database, kKnown), "Device 1");
  putStation(card, 1, kAdded);
  EXPECT_EQ(recordNewDevices(database, card), 1);
  // Nothing is new on the second call, so no record is added or renamed.
  EXPECT_EQ(recordNewDevices(database, card), 0);
  EXPECT_EQ(nameOf(database, kAdded), "Device 2");
  EXPECT_EQ(nameOf(database, kKnown), "Device 1");

  // Without a local device the card's stations are not recorded, even a new one.
  card.localPresent = 0;
  putStation(card, 2, {0x00, 0xB0, 0x52, 0, 0, 4});
  EXPECT_EQ(recordNewDevices(database, card), 0);
}

}  // namespace
}  // namespace corvane::discovery
