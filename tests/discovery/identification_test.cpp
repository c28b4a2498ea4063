// SPDX-License-Identifier: GPL-3.0-or-later
// Naming the network from the local device's key, and the local device's record.
#include <optional>

#include "discovery_bench.h"

namespace corvane::discovery::testing {
namespace {

using security::KeyBlock;

// A key read from the local device is turned into a network name, and the device's record is
// updated or left alone accordingly. The first tests call identifyNetwork directly on a small
// database; later ones let a scan step read the key from a simulated adapter and compare the card
// with the record. The rule running through them is that a record's network name and key belong
// together, so a public, unknown or failed key must not replace a known private pair. Record
// indexes start at 1, and 0 means that no record was found. A record has to be appended before the
// request or scan that refers to it.
constexpr Mac kLocalMac{0x00, 0xB0, 0x52, 0x00, 0x10, 0x01};
constexpr Mac kOtherMac{0x00, 0xB0, 0x52, 0x00, 0x10, 0x02};

store::DeviceRecord makeRecord(const char* name, const Mac& mac, const char* network, const KeyBlock& key) {
  store::DeviceRecord record;
  setFixedText(record.recordName, name);
  record.recordMac = mac;
  setFixedText(record.recordNetworkName, network);
  record.recordKey = key;
  return record;
}

// The window goes to the front of a zeroed key, which gives it the KeyBlock type that the table
// and the request need.
KeyBlock windowKey(const KeyWindow& window) {
  KeyBlock key{};
  std::copy(window.begin(), window.end(), key.begin());
  return key;
}

TEST(Identification, KeyNamesTheNetworkAndTeachesTheRecord) {
  const KeyBlock mine = security::deriveNetworkMembershipKey("Mine");
  const KeyBlock theirs = security::deriveNetworkMembershipKey("Theirs");
  const KeyBlock stranger = security::deriveNetworkMembershipKey("Stranger");
  const KeyBlock zero{};
  const KeyBlock publicWindow = windowKey(hp1PublicKeyWindow());
  // The record's network name and key change only together: a public or
  // unknown key names the network without renaming the record's own one.
  struct Case {
    const char* what;
    bool av;
    bool existing;
    KeyBlock key;
    const char* name;
    const char* recordNameAfter;
    KeyBlock recordKeyAfter;
  };
  const Case cases[] = {
      {"AV, public key", true, true, kPublicAvNetworkKey, "HomePlugAV", "Mine", mine},
      {"AV, factory key", true, true, kFactoryAvNetworkKey, "HomePlugAV0123", "Mine", mine},
      {"AV, the record's own key", true, true, mine, "Mine", "Mine", mine},
      {"AV, another record's key", true, true, theirs, "Theirs", "Theirs", theirs},
      {"AV, unknown key", true, true, stranger, "Unknown Networkname", "Mine", mine},
      {"AV, failed read", true, true, zero, "Unknown Networkname", "Mine", mine},
      {"AV new, another record's key", true, false, theirs, "Theirs", "Theirs", theirs},
      {"AV new, public key", true, false, kPublicAvNetworkKey, "HomePlugAV", "HomePlugAV", kPublicAvNetworkKey},
      {"AV new, unknown key", true, false, stranger, "Unknown Networkname", "Unknown Networkname", stranger},
      {"HomePlug 1.0, public window", false, true, publicWindow, "HomePlug", "Mine", mine},
      {"HomePlug 1.0, no lookup in other records", false, true, theirs, "Unknown Networkname", "Mine", mine},
      {"HomePlug 1.0 new, public window", false, false, publicWindow, "HomePlug", "HomePlug", publicWindow},
  };
  // The call may rewrite records, so a row needs its own folder and database; otherwise one row's
  // result would become the next one's starting point.
  for (const Case& c : cases) {
    TempDir folder;
    ScriptedUserInterface ui;
    store::DeviceDatabase database(folder.file("db.data"), ui);
    // A remote device's record with no key yet must not name a failed read.
    database.appendRecord(makeRecord("Remote", {0, 0x50, 0xC2, 0, 0, 9}, "", zero));
    database.appendRecord(makeRecord("Other", kOtherMac, "Theirs", theirs));
    int index = 0;
    if (c.existing) {
      index = database.appendRecord(makeRecord("Local", kLocalMac, "Mine", mine));
    } else {
      // A new local device is modelled as a record that already exists but has no network name and
      // a zero key.
      index = database.appendRecord(makeRecord("Local", kLocalMac, "", zero));
    }
    IdentifyRequest request;
    request.av = c.av;
    request.key = c.key;
    request.recordIndex = index;
    request.existingRecord = c.existing;
    EXPECT_EQ(identifyNetwork(database, request), c.name) << c.what;
    const store::DeviceRecord& record = *database.recordAt(index);
    EXPECT_EQ(fixedText(record.recordNetworkName), c.recordNameAfter) << c.what;
    // For HomePlug 1.0 only the first 8 bytes are compared, for AV the whole 16.
    const std::size_t n = c.av ? 16 : 8;
    EXPECT_TRUE(std::equal(c.recordKeyAfter.begin(), c.recordKeyAfter.begin() + n, record.recordKey.begin()))
        << c.what;
  }
}

// No record holds this key, so by itself it would give the unknown name. The name can only come
// from recordNetwork, and the key must be stored over the zero key the record started with.
TEST(Identification, RecordingTheNetworkStoresTheCardsNameAndTheKeyRead) {
  TempDir folder;
  ScriptedUserInterface ui;
  store::DeviceDatabase database(folder.file("db.data"), ui);
  const int index = database.appendRecord(makeRecord("Local", kLocalMac, "Old", KeyBlock{}));
  IdentifyRequest request;
  request.av = true;
  request.key = security::deriveNetworkMembershipKey("Family Net");
  request.recordIndex = index;
  request.existingRecord = true;
  request.recordNetwork = "Family Net";
  EXPECT_EQ(identifyNetwork(database, request), "Family Net");
  EXPECT_EQ(database.recordAt(index)->recordKey, request.key);
}

TEST(Identification, FailedReadsAndPublicExcursionsKeepThePrivateNetworksRecord) {
  DiscoveryBench bench;
  const KeyBlock privateKey = security::deriveNetworkMembershipKey("Corvane Private");
  auto local = avDevice(kLocalMac, 3, "", "Corvane Private", bench.clock);
  bool dropping = false;
  bench.addCardDroppingKeyReads(local, dropping);
  // The record is stored before the first scan, so the device is already known and its private
  // pair can be compared after each step.
  const int index = bench.database.appendRecord(makeRecord("Device 1", kLocalMac, "Corvane Private", privateKey));
  const store::DeviceRecord& record = *bench.database.recordAt(index);
  const CardNetwork& card = bench.discovery.cards()[0];
  // The card's shown name may change from step to step, but the record's name and key are checked
  // against the same private pair each time. A failed assertion leaves only this lambda, so the
  // later steps still run.
  auto step = [&](const char* what, const char* shown) {
    ASSERT_TRUE(bench.discovery.runFullScanStep()) << what;
    EXPECT_EQ(fixedText(card.networkName), shown) << what;
    EXPECT_EQ(isPublicNetwork(fixedText(card.networkName), true), std::string(shown) == "HomePlugAV") << what;
    EXPECT_EQ(fixedText(record.recordNetworkName), "Corvane Private") << what;
    EXPECT_EQ(record.recordKey, privateKey) << what;
  };

  step("first scan", "Corvane Private");
  // A failed read during a scan keeps the name already shown, unlike a zero key passed straight to
  // identifyNetwork, which gives the unknown name. The second failing step shows that the name
  // does not wear off.
  dropping = true;
  step("the key read fails", "Corvane Private");
  step("it fails again", "Corvane Private");
  dropping = false;
  ASSERT_TRUE(local->offerKey(local->dak(), kPublicAvNetworkKey));
  step("one scan on the public network", "HomePlugAV");
  // The device returns to the private key, and its name can be found again only because the public
  // step left the record's pair untouched.
  ASSERT_TRUE(local->offerKey(local->dak(), privateKey));
  step("back on the private network", "Corvane Private");
}

// Names are compared exactly, including case, and count only for their own family: HomePlug is
// public for HomePlug 1.0 but not for AV.
TEST(Identification, PublicNamesByFamily) {
  EXPECT_TRUE(isPublicNetwork("HomePlugAV", true));
  EXPECT_TRUE(isPublicNetwork("HomePlugAV0123", true));
  EXPECT_FALSE(isPublicNetwork("HomePlug", true));
  EXPECT_TRUE(isPublicNetwork("HomePlug", false));
  EXPECT_FALSE(isPublicNetwork("HomePlugAV", false));
  EXPECT_FALSE(isPublicNetwork("homeplugav", true));
}

// The constants must stay equal to the keys derived from their names, or a device on a public
// network would be taken for one on an unknown network. The HomePlug 1.0 window is a 0x01 byte
// followed by the front of the derived key.
TEST(Identification, PublicKeysAreTheKeysOfTheirNames) {
  EXPECT_EQ(kPublicAvNetworkKey, security::deriveNetworkMembershipKey("HomePlugAV"));
  EXPECT_EQ(kFactoryAvNetworkKey, security::deriveNetworkMembershipKey("HomePlugAV0123"));
  const KeyBlock hp1 = security::deriveHomePlug1Key("HomePlug");
  const KeyWindow window = hp1PublicKeyWindow();
  EXPECT_EQ(window[0], 0x01);
  EXPECT_TRUE(std::equal(window.begin() + 1, window.end(), hp1.begin()));
}

constexpr Mac kTurboMac{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x01};

// The first choice is the record count plus one: three records give Device 4. If that name is
// taken, the lowest free number is used, so with Device 4 and Device 1 present the result is
// Device 2.
TEST(LocalRecord, NewLocalDeviceIsNamedByCountOrByTheLowestFreeNumber) {
  struct Case {
    std::vector<const char*> names;
    const char* expected;
  };
  const Case cases[] = {
      {{"Kitchen", "Attic", "Garage"}, "Device 4"},
      {{"Device 4", "Device 1", "Den"}, "Device 2"},
      {{}, "Device 1"},
  };
  for (const Case& c : cases) {
    DiscoveryBench bench;
    bench.addCard(hp1Device(kTurboMac, true, 2, "HomePlug"));
    std::uint8_t n = 0x10;
    // The counter gives the records different addresses, none of them the adapter's, so the scan
    // has to create a new record.
    for (const char* name : c.names) bench.database.appendRecord(makeRecord(name, {0, 1, 2, 3, 4, n++}, "", {}));
    ASSERT_TRUE(bench.discovery.runFullScanStep());
    const int index = bench.database.findRecordByMac(kTurboMac);
    ASSERT_NE(index, 0);
    EXPECT_EQ(fixedText(bench.database.recordAt(index)->recordName), c.expected);
  }
}

TEST(LocalRecord, TurboDeviceOnThePublicKeyWindowIsOnThePublicNetwork) {
  DiscoveryBench bench;
  bench.addCard(hp1Device(kTurboMac, true, 2, "HomePlug"));
  ASSERT_TRUE(bench.discovery.runFullScanStep());
  EXPECT_EQ(bench.discovery.hp1KeyWindow(), hp1PublicKeyWindow());
  const CardNetwork& card = bench.discovery.cards()[0];
  EXPECT_EQ(fixedText(card.networkName), "HomePlug");
  EXPECT_TRUE(isPublicNetwork(fixedText(card.networkName), false));
  EXPECT_EQ(card.localType, kTypeTurbo);
  EXPECT_TRUE(std::equal(card.networkKey.begin(), card.networkKey.begin() + 8, hp1PublicKeyWindow().begin()));
}

// One scan step finds the device but captures no parameter image, so there is no key to name the
// network by. The whole card record must then stay as it was loaded.
TEST(LocalRecord, Hp1DeviceWithoutParameterImageLeavesTheCardRecordsAlone) {
  DiscoveryBench bench;
  bench.addCard(hp1Device({0x00, 0x50, 0xC2, 0, 0, 1}, false, 3, "HomePlug"));
  CardNetwork& card = bench.discovery.cards()[0];
  setFixedText(card.networkName, "As loaded");
  // This has to be a copy, since card refers to the live record that the scan could change.
  const CardNetwork before = card;
  ASSERT_TRUE(bench.discovery.runFullScanStep());
  ASSERT_FALSE(bench.discovery.parameterImageCaptured());
  EXPECT_EQ(card, before);
}

// The same device as above, but a full engine cycle also captures the parameter image, and only
// then do the network name and local type reach the card.
TEST(LocalRecord, Hp1DeviceIsNamedOnceItsParametersHaveBeenRead) {
  DiscoveryBench bench;
  bench.addCard(hp1Device({0x00, 0x50, 0xC2, 0, 0, 1}, false, 3, "HomePlug"));
  ASSERT_TRUE(bench.discovery.startScanEngine(30, 3, true));
  bench.runCycles(1);
  EXPECT_TRUE(bench.discovery.parameterImageCaptured());
  EXPECT_EQ(fixedText(bench.discovery.cards()[0].networkName), "HomePlug");
  EXPECT_EQ(bench.discovery.cards()[0].localType, kTypeHomePlug1);
}

}  // namespace
}  // namespace corvane::discovery::testing
