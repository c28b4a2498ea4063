#include <gtest/gtest.h>

#include "discovery/record_new_devices.h"
#include "discovery_bench.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"

namespace corvane::discovery {
namespace {

constexpr Mac kLocal{0x00, 0xB0, 0x52, 0, 0, 1};
constexpr Mac kKnown{0x00, 0xB0, 0x52, 0, 0, 2};
constexpr Mac kAdded{0x00, 0xB0, 0x52, 0, 0, 3};

void putStation(CardNetwork& card, int slot, const Mac& mac) {
  card.remotes[static_cast<std::size_t>(slot)].mac = mac;
  card.remotes[static_cast<std::size_t>(slot)].present = 1;
}

std::string nameOf(const store::DeviceDatabase& database, const Mac& mac) {
  return std::string(fixedText(database.record(database.findRecordByMac(mac) - 1).recordName));
}

TEST(RecordNewDevices, NewDevicesAreNamedAndAPendingAddGoesToTheDeviceThatJoined) {
  testing::TempDir folder;
  ScriptedUserInterface ui;
  store::DeviceDatabase database(folder.file("Corvane.data"), ui);
  CardNetwork card{};
  card.localPresent = 1;
  card.localMac = kLocal;
  putStation(card, 0, kKnown);

  EXPECT_EQ(recordNewDevices(database, card), 1);
  EXPECT_EQ(nameOf(database, kKnown), "Device 1");

  // The add begins while the known device is present; the new one joins later.
  PendingDeviceAssignment assignment;
  assignment.begin("Kitchen", "ABCD-EFGH", card);
  EXPECT_EQ(recordNewDevices(database, card, &assignment), 0);
  EXPECT_TRUE(assignment.pending) << "a device that was already there is not the added one";
  EXPECT_EQ(nameOf(database, kKnown), "Device 1");

  putStation(card, 1, kAdded);
  EXPECT_EQ(recordNewDevices(database, card, &assignment), 1);
  EXPECT_FALSE(assignment.pending);
  EXPECT_EQ(nameOf(database, kAdded), "Kitchen");
  EXPECT_EQ(nameOf(database, kKnown), "Device 1");
}

TEST(RecordNewDevices, AKnownDeviceArrivingFromAnotherNetworkTakesThePendingName) {
  testing::TempDir folder;
  ScriptedUserInterface ui;
  store::DeviceDatabase database(folder.file("Corvane.data"), ui);
  CardNetwork card{};
  card.localPresent = 1;
  card.localMac = kLocal;
  store::DeviceRecord seenBefore;
  seenBefore.recordMac = kAdded;
  setFixedText(seenBefore.recordName, "Old name");
  database.appendRecord(seenBefore);

  PendingDeviceAssignment assignment;
  assignment.begin("Kitchen", "ABCD-EFGH", card);
  putStation(card, 0, kAdded);
  recordNewDevices(database, card, &assignment);
  EXPECT_EQ(nameOf(database, kAdded), "Kitchen");
  EXPECT_FALSE(assignment.pending);
}

}  // namespace
}  // namespace corvane::discovery
