// SPDX-License-Identifier: GPL-3.0-or-later
// Private HomePlug AV networks on the simulated home network: the local
// device alone, every device with a password, and a device added by its
// password. Each test looks at the simulated adapters' keys afterwards.
#include <gtest/gtest.h>

#include <map>

#include "membership_bench.h"

namespace corvane::security::testing {
namespace {

// Drives the key-setting operations against simulated adapters and checks three places afterwards:
// the keys the adapters hold, the records in the device database and the messages shown to the
// user. A test scans first so that the database has records to work from, then changes the network
// name, runs the operation and compares. Since an operation can report success and still leave an
// adapter on the wrong key, keys are read from the simulation and not from the database.
const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kRemotes[] = {{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02},
                        {0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03},
                        {0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04}};
// The key a remote in "home-av" is expected to hold for as long as no operation has moved it, so
// comparing with it shows that a device was left alone.
const KeyBlock kPublicKey = deriveNetworkMembershipKey("HomePlugAV");

// Reads the adapter's own key. The device pointer is dereferenced unchecked, so the address has to
// belong to the scenario.
KeyBlock keyOf(ScenarioMembership& bench, const Mac& mac) { return bench.scenario().avDevice(mac)->nmk(); }

// Looks up the password the scenario gave the device, the right one to enter; an address the
// scenario doesn't list gives an empty string.
std::string passwordOf(ScenarioMembership& bench, const Mac& mac) {
  for (const auto& info : bench.scenario().deviceInfo())
    if (info.mac == mac) return info.password;
  return {};
}

std::string recordName(const store::DeviceDatabase& database, const Mac& mac) {
  // The index counts from one and zero means no record, while record() counts from zero: index 3
  // is read as record(2).
  const int index = database.findRecordByMac(mac);
  return index ? std::string(discovery::fixedText(database.record(index - 1).recordName)) : "(no record)";
}

// Step 5 of both set buttons, then "Set All Devices" with the database's records.
template <typename Bench>
AllDevicesOutcome setAll(Bench& bench, const std::string& name) {
  // The order matters: the name is stored first because cardNetworkName() is read back for the
  // call below, and the outcome must exist before the joined devices can be recorded.
  storeCardNetworkName(bench.discovery, name);
  const AllDevicesOutcome outcome =
      setAllDevices(bench.ui, bench.keys, collectDeviceJobs(bench.database), bench.cardNetworkName());
  recordJoinedDevices(bench.database, outcome, name);
  return outcome;
}

class HomeAv : public ::testing::Test {
 protected:
  // The messages are cleared after the scan so that a test counts just those of its own operation.
  void SetUp() override {
    bench.scan();
    bench.ui.clear();
  }
  ScenarioMembership bench{"home-av"};
};

TEST_F(HomeAv, SetLocalDeviceOnlyPutsTheLocalDeviceAloneOnTheNewNetwork) {
  storeCardNetworkName(bench.discovery, "Corvane Attic");
  ASSERT_TRUE(setLocalDeviceOnly(bench.ui, bench.keys, bench.database, bench.cardNetworkName()));
  EXPECT_EQ(keyOf(bench, kLocal), deriveNetworkMembershipKey("Corvane Attic"));
  // The remotes must still hold the public key, which shows that the operation didn't reach past
  // the local device.
  for (const Mac& remote : kRemotes) EXPECT_EQ(keyOf(bench, remote), kPublicKey);
  const auto messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Local network set to 'Corvane Attic'");
  EXPECT_EQ(messages[0].caption, "Information");
  EXPECT_EQ(messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(bench.ui.busyDepth(), 0);

  // The next full step records the network for the local device.
  bench.refreshCycles(1);
  EXPECT_EQ(bench.cardNetworkName(), "Corvane Attic");
  // recordAt() takes the one-based index as findRecordByMac() returns it, unlike record(), which
  // needs one subtracted.
  const store::DeviceRecord* local = bench.database.recordAt(bench.database.findRecordByMac(kLocal));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(discovery::fixedText(local->recordNetworkName), "Corvane Attic");
  EXPECT_EQ(local->recordKey, deriveNetworkMembershipKey("Corvane Attic"));
}

// The local device confirms every key it relays; a device counts as added
// only when the new network lists it, and the box names the others.
TEST(HomeAvAll, SetAllDevicesReportsByHowManyRecordsJoined) {
  struct Case {
    const char* what;
    // An empty string here is a password in its own right, entered as empty; leaving the index out
    // is what selects the right one.
    std::map<int, std::string> passwords;  // remote index -> password; missing: the right one
    bool clearDatabase;
    std::vector<bool> joins;  // per remote
    const char* message;      // followed by a line for each device not added
  };
  const Case cases[] = {
      {"every password right", {}, false, {true, true, true}, "All Devices are successfully added to the network."},
      {"one wrong", {{1, "WRONG-PASS-WORD-0000"}}, false, {true, false, true},
       "Some Devices could not be added to your network."},
      {"one empty, one wrong", {{0, ""}, {1, "WRONG-PASS-WORD-0000"}}, false, {false, false, true},
       "Some Devices could not be added to your network."},
      {"empty database", {}, true, {false, false, false}, "All Devices are successfully added to the network."},
  };
  for (const Case& c : cases) {
    // A new bench for each case, as keys and records changed by one case would otherwise carry
    // over into the next.
    ScenarioMembership bench{"home-av"};
    bench.scan();
    if (c.clearDatabase) bench.database.clearRecords();
    for (int i = 0; i < 3 && !c.clearDatabase; ++i)
      bench.givePassword(kRemotes[i], c.passwords.count(i) ? c.passwords.at(i) : passwordOf(bench, kRemotes[i]));
    bench.ui.clear();

    setAll(bench, "Corvane Cellar");
    const KeyBlock newKey = deriveNetworkMembershipKey("Corvane Cellar");
    EXPECT_EQ(keyOf(bench, kLocal), newKey) << c.what << ": the local device is set last";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(keyOf(bench, kRemotes[i]), c.joins[i] ? newKey : kPublicKey) << c.what << ", remote " << i;
      // With the records cleared there is nothing to compare, and the record below is dereferenced
      // without a null check.
      if (c.clearDatabase) continue;
      const store::DeviceRecord* record = bench.database.recordAt(bench.database.findRecordByMac(kRemotes[i]));
      // Comparing the equality with the flag checks both directions: a joined device carries the
      // new name, and one that failed must not.
      EXPECT_EQ(discovery::fixedText(record->recordNetworkName) == "Corvane Cellar", c.joins[i]) << c.what;
    }
    std::string expected = c.message;
    // Lines follow the order of the remotes. With remote 0 empty and remote 1 wrong, the text is
    // the message, then a line for remote 0, then one for remote 1.
    for (int i = 0; i < 3 && !c.clearDatabase; ++i)
      if (!c.joins[i]) expected += "\n" + recordName(bench.database, kRemotes[i]) + " (" + formatMac(kRemotes[i]) + ")";
    const auto messages = bench.ui.messages();
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_EQ(messages[0].text, expected) << c.what;
    EXPECT_EQ(bench.ui.busyDepth(), 0);
  }
}

// Differs from the empty database above, which expects the success text: here a password was given
// but no device joins, so no box appears, yet the local device still moves to the new key.
TEST_F(HomeAv, SetAllDevicesWhereNoRecordJoinsSaysNothing) {
  bench.database.clearRecords();
  bench.givePassword(kRemotes[0], "WRONG-PASS-WORD-0000");
  bench.ui.clear();
  const AllDevicesOutcome outcome = setAll(bench, "Corvane Cellar");
  EXPECT_EQ(outcome.succeeded, 0);
  EXPECT_TRUE(bench.ui.messages().empty());
  EXPECT_EQ(keyOf(bench, kRemotes[0]), kPublicKey);
  EXPECT_EQ(keyOf(bench, kLocal), deriveNetworkMembershipKey("Corvane Cellar"));
}

TEST_F(HomeAv, AvPasswordIsStoredWithoutAnyExchange) {
  const int index = bench.database.findRecordByMac(kRemotes[0]);
  // Drops the frames the scan sent, so that any frame found below would come from storing the
  // password.
  bench.network->wire().clearSentFrames("sim0");
  EXPECT_EQ(storeDevicePassword(bench.flow, index, "qm3t-wd7p-hn5c-rvj9"), 1);
  EXPECT_EQ(bench.storedPassword(kRemotes[0]), "qm3t-wd7p-hn5c-rvj9");
  EXPECT_TRUE(bench.ui.messages().empty());
  EXPECT_TRUE(bench.network->wire().sentFrames("sim0").empty());
}

TEST(AvAdd, TheNameAndPasswordGoOnlyToTheStationThatJoined) {
  // The command line and the Scan button clear presence before the add.
  for (const bool presenceCleared : {false, true}) {
    SCOPED_TRACE(presenceCleared ? "presence cleared" : "right after the scan");
    PrivateAv net;
    ASSERT_EQ(net.bench.cardNetworkName(), "Corvane Private");
    if (presenceCleared) discovery::clearRemotePresence(net.bench.discovery.currentNetwork());
    // Starts as the opposite of the expected result, so the check below passes only if addDevice()
    // sets it.
    bool named = false;
    ASSERT_TRUE(addDevice(net.bench.flow, "Garage", PrivateAv::kNewPassword, named));
    EXPECT_TRUE(named);
    EXPECT_EQ(net.texts(), std::vector<std::string>{"Device was added to your network."});
    EXPECT_EQ(net.newcomer->nmk(), net.kPrivateKey);
    EXPECT_EQ(recordName(net.bench.database, kRemotes[2]), "Garage");
    EXPECT_EQ(net.password(kRemotes[2]), PrivateAv::kNewPassword);
    // The first remote was already a member; neither the name nor the password may land on its
    // record.
    EXPECT_NE(recordName(net.bench.database, kRemotes[0]), "Garage");
    EXPECT_EQ(net.password(kRemotes[0]), "");
    EXPECT_EQ(net.bench.database.findRecordByName("Garage"), net.bench.database.findRecordByMac(kRemotes[2]));

    // Each record now carries its own device's password.
    net.bench.givePassword(kRemotes[0], PrivateAv::kMemberPassword);
    // Removes the message from the add, leaving just the one from setAll() to compare.
    net.bench.ui.clear();
    setAll(net.bench, "Corvane Cellar");
    const KeyBlock cellar = deriveNetworkMembershipKey("Corvane Cellar");
    EXPECT_EQ(net.local->nmk(), cellar);
    EXPECT_EQ(net.member->nmk(), cellar);
    // The newcomer can follow to the new network because the add stored its password on its own
    // record; nothing in this test enters it again.
    EXPECT_EQ(net.newcomer->nmk(), cellar);
    EXPECT_EQ(net.texts(), std::vector<std::string>{"All Devices are successfully added to the network."});
  }
}

TEST(AvAdd, WithoutANewStationNothingIsNamed) {
  struct Case {
    const char* what;
    const char* password;
  };
  const Case cases[] = {
      {"a password nobody has", "NOTA-PASS-WORD-0000"},
      {"the password of a station already there", PrivateAv::kMemberPassword},
  };
  for (const Case& c : cases) {
    PrivateAv net;
    // Starts true so that a failed add has to reset it.
    bool named = true;
    EXPECT_FALSE(addDevice(net.bench.flow, "Garage", c.password, named)) << c.what;
    EXPECT_FALSE(named) << c.what;
    EXPECT_EQ(net.texts(), std::vector<std::string>{"No new device joined your network.\nPlease check the password "
                                                    "and that the device is plugged in."})
        << c.what;
    EXPECT_EQ(net.bench.database.findRecordByName("Garage"), 0) << c.what;
    // In the second case the password does belong to this member, and still it must not be stored
    // on its record.
    EXPECT_EQ(net.password(kRemotes[0]), "") << c.what;
    EXPECT_EQ(net.newcomer->nmk(), deriveNetworkMembershipKey("Elsewhere")) << c.what;
    EXPECT_EQ(net.member->nmk(), net.kPrivateKey) << c.what;
  }
}

TEST(AvAdd, AFailedLocalKeyReadStopsTheAdd) {
  PrivateAv net;
  // Has to be set before the refresh, whose key read is the one meant to fail. The password used
  // below is the newcomer's right one, so a wrong password can't be what stops the add.
  net.dropKeyReads = true;
  net.bench.refreshCycles(1);
  ASSERT_FALSE(net.bench.discovery.avNetworkKeyRead());
  bool named = true;
  EXPECT_FALSE(addDevice(net.bench.flow, "Garage", PrivateAv::kNewPassword, named));
  EXPECT_EQ(net.texts(), std::vector<std::string>{kAddFailedText});
  EXPECT_EQ(net.newcomer->nmk(), deriveNetworkMembershipKey("Elsewhere"));
  EXPECT_EQ(net.bench.database.findRecordByName("Garage"), 0);
}

}  // namespace
}  // namespace corvane::security::testing
