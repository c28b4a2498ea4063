// Private HomePlug AV networks on the simulated home network: the local
// device alone, every device with a password, and a device added by its
// password. Each test looks at the simulated adapters' keys afterwards.
#include <gtest/gtest.h>

#include <map>

#include "membership_bench.h"

namespace corvane::security::testing {
namespace {

const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kRemotes[] = {{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02},
                        {0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03},
                        {0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04}};
const KeyBlock kPublicKey = deriveNetworkMembershipKey("HomePlugAV");

KeyBlock keyOf(ScenarioMembership& bench, const Mac& mac) { return bench.scenario().avDevice(mac)->nmk(); }

std::string passwordOf(ScenarioMembership& bench, const Mac& mac) {
  for (const auto& info : bench.scenario().deviceInfo())
    if (info.mac == mac) return info.password;
  return {};
}

// Step 5 of both set buttons, then "Set All Devices" with the database's records.
AllDevicesOutcome setAll(ScenarioMembership& bench, const std::string& name) {
  storeCardNetworkName(bench.discovery, name);
  const AllDevicesOutcome outcome =
      setAllDevices(bench.ui, bench.keys, collectDeviceJobs(bench.database), bench.cardNetworkName());
  recordJoinedDevices(bench.database, outcome, name);
  return outcome;
}

class HomeAv : public ::testing::Test {
 protected:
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
  const store::DeviceRecord* local = bench.database.recordAt(bench.database.findRecordByMac(kLocal));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(discovery::fixedText(local->recordNetworkName), "Corvane Attic");
  EXPECT_EQ(local->recordKey, deriveNetworkMembershipKey("Corvane Attic"));
}

TEST(HomeAvAll, SetAllDevicesReportsByHowManyRecordsJoined) {
  struct Case {
    const char* what;
    std::map<int, std::string> passwords;  // remote index -> password; missing: the right one
    bool clearDatabase;
    std::vector<bool> joins;  // per remote
    const char* message;
  };
  const Case cases[] = {
      {"every password right", {}, false, {true, true, true}, "All Devices are successfully added to the network."},
      {"one wrong", {{1, "WRONG-PASS-WORD-0000"}}, false, {true, false, true},
       "Some Devices could not be added to your network."},
      {"empty database", {}, true, {false, false, false}, "All Devices are successfully added to the network."},
  };
  for (const Case& c : cases) {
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
      if (c.clearDatabase) continue;
      const store::DeviceRecord* record = bench.database.recordAt(bench.database.findRecordByMac(kRemotes[i]));
      EXPECT_EQ(discovery::fixedText(record->recordNetworkName) == "Corvane Cellar", c.joins[i]) << c.what;
    }
    const auto messages = bench.ui.messages();
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_EQ(messages[0].text, c.message) << c.what;
    EXPECT_EQ(bench.ui.busyDepth(), 0);
  }
}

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
  bench.network->wire().clearSentFrames("sim0");
  EXPECT_EQ(storeDevicePassword(bench.flow, index, "qm3t-wd7p-hn5c-rvj9"), 1);
  EXPECT_EQ(bench.storedPassword(kRemotes[0]), "qm3t-wd7p-hn5c-rvj9");
  EXPECT_TRUE(bench.ui.messages().empty());
  EXPECT_TRUE(bench.network->wire().sentFrames("sim0").empty());
}

// A station on another network, found by its password alone.
class AvAdd : public ::testing::Test {
 protected:
  static constexpr char kNewPassword[] = "GARG-EPAS-SWRD-0001";
  void SetUp() override {
    bench.addCard(avAdapter(kLocal, "KQWJ-RMTB-HZEX-PLNA", "HomePlugAV", bench.clock));
    bench.addRemote(newcomer);
    bench.scan();
    bench.ui.clear();
  }
  WireMembership bench;
  std::shared_ptr<sim::AvDevice> newcomer = avAdapter(kRemotes[2], kNewPassword, "Neighbours Net", bench.clock);
};

TEST_F(AvAdd, TheStationTakesTheNetworkAndItsNameAtTheNextRefresh) {
  bool named = true;
  ASSERT_TRUE(addDevice(bench.flow, "Garage", kNewPassword, named));
  EXPECT_FALSE(named) << "the add itself learns no address";
  EXPECT_EQ(newcomer->nmk(), kPublicKey);
  EXPECT_TRUE(bench.ui.messages().empty());
  EXPECT_TRUE(bench.discovery.pendingAssignment.pending);

  bench.refreshCycles(1);
  EXPECT_FALSE(bench.discovery.pendingAssignment.pending);
  const store::DeviceRecord* record = bench.database.recordAt(bench.database.findRecordByMac(kRemotes[2]));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(discovery::fixedText(record->recordName), "Garage");
  EXPECT_EQ(discovery::fixedText(record->devicePassword), kNewPassword);
}

TEST_F(AvAdd, AWrongPasswordAddsNothing) {
  bool named = true;
  EXPECT_FALSE(addDevice(bench.flow, "Garage", "NOT-THE-PASSWORD", named));
  EXPECT_EQ(newcomer->nmk(), deriveNetworkMembershipKey("Neighbours Net"));
  EXPECT_FALSE(bench.discovery.pendingAssignment.pending);
  const auto messages = bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "A Device With The Entered Password Was Not Detected. \nPlease Check The Password and Check Your Device "
            "Connection.");
  EXPECT_EQ(messages[0].caption, "Attention!");
}

}  // namespace
}  // namespace corvane::security::testing
