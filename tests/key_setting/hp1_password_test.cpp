// SPDX-License-Identifier: GPL-3.0-or-later
// Device passwords of HomePlug 1.0 and Turbo devices: the password check in
// the forms users get wrong, the marks a failed check leaves, adding a
// device by its password, and the local key set that cannot be verified.
// Afterwards the simulated adapters must be back on the current network.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "membership_bench.h"

namespace corvane::security::testing {
namespace {

// Password checks, adds and local key sets run against simulated adapters, and are judged by the
// keys left in the adapters' slots, the database records and the message boxes. Most tests start
// from a fresh Hp1Network, whose scan supplies the records and the local parameter image that the
// commands rely on, then run a command and inspect the result. Tests that need an unscanned local
// device build the bench themselves. Slot 1 holds the network key throughout, while slot 0 of a
// HomePlug 1.0 adapter normally holds its own device key.
const Mac kLocal{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x01};
const Mac kRemote{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x02};
const Mac kStranger{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x03};
constexpr char kLocalPassword[] = "HPLC-LOCL-PASS-0001";
constexpr char kRemotePassword[] = "HPLC-RMTE-PASS-0002";
constexpr char kStrangerPassword[] = "HPLC-STRN-PASS-0003";

// A local adapter and a remote one on the public network, scanned once.
struct Hp1Network {
  // Both adapters must be attached before the scan, which finds them and gives them their records.
  // Boxes raised so far are cleared, so that a test counts only those of its own command.
  explicit Hp1Network(bool turbo) : turbo(turbo) {
    bench.addCard(local);
    bench.addRemote(remote);
    bench.scan();
    bench.ui.clear();
  }

  // Both adapters on the card's network, the local one sending with it.
  void expectBackOnTheCurrentNetwork(const std::string& what) {
    const Hp1Key current = hp1KeyOf("HomePlug");
    EXPECT_EQ(local->slotKey(1), current) << what;
    EXPECT_EQ(local->sendingSlot(), 1) << what;
    EXPECT_EQ(remote->slotKey(1), current) << what;
    // On HomePlug 1.0 the check borrows slot 0 of the local adapter for each device key it tries.
    // Its own device key must be back there afterwards, also when the check failed.
    if (!turbo) {
      EXPECT_EQ(local->slotKey(0), local->deviceKey()) << what << ": the local slot 0 is put back";
    }
  }

  // The device keys sent to slot 0 of the local device, in order, each once:
  // the password forms tried.
  std::vector<Hp1Key> formsTried() {
    std::vector<Hp1Key> keys;
    for (const auto& frame : bench.sentOfType(0, 0x04)) {
      // The key slot number is byte 17 and the key fills bytes 18 to 25, so 26 bytes is the
      // shortest frame that can be read here. Frames for slot 1 carry network keys and are
      // skipped.
      if (frame.size() < 26 || frame[17] != 0) continue;
      Hp1Key key{};
      std::copy_n(frame.begin() + 18, key.size(), key.begin());
      // The local device's own key in slot 0 is the restoring write, not a try. A key sent again
      // is dropped, which keeps the list in order of first sending.
      if (key != local->deviceKey() && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
  }

  // Must stay declared ahead of local and remote: members are initialised in declaration order,
  // and their initialisers read it.
  bool turbo;
  WireMembership bench;
  std::shared_ptr<sim::Hp1Device> local = hp1Adapter(kLocal, turbo, kLocalPassword, "HomePlug");
  std::shared_ptr<sim::Hp1Device> remote = hp1Adapter(kRemote, turbo, kRemotePassword, "HomePlug");
};

TEST(Hp1Password, CheckTriesTheCommonFormsAndMarksWhatFailed) {
  struct Case {
    const char* what;
    const char* typed;
    int result;
    std::string stored;
    const char* message;
  };
  const std::string check = std::string("CHECK ") + kRemotePassword;
  // The result is 1 for verified, 0 for refused and -1 when the device did not answer. For
  // "hplcrmtepass0002" the upper-cased form still fails, and the dashed one, HPLC-RMTE-PASS-0002,
  // is what works and is stored. A refused password is kept behind "Not ", and one that could not
  // be tested behind "CHECK ".
  const Case cases[] = {
      {"as typed", kRemotePassword, 1, kRemotePassword, "Password Verified as correct."},
      {"upper-cased", "hplc-rmte-pass-0002", 1, kRemotePassword, "Password Verified as correct."},
      {"upper-cased with dashes", "hplcrmtepass0002", 1, kRemotePassword, "Password Verified as correct."},
      {"wrong", "WRONG-PASS-WORD-9999", 0, "Not WRONG-PASS-WORD-9999",
       "The Device Password Entered is Invalid.\nPlease check it and try again."},
      {"unplugged", kRemotePassword, -1, check, "Device was not detected.\nMake sure it is plugged in and try again."},
  };
  for (const bool turbo : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(turbo ? "Turbo, " : "HomePlug 1.0, ") + c.what;
      Hp1Network net(turbo);
      // Unplugged only after the scan, so the device still has its record and the check has
      // something to mark.
      if (c.result < 0) net.bench.medium.remove(kRemote);
      const int index = net.bench.database.findRecordByMac(kRemote);
      ASSERT_NE(index, 0) << what;
      EXPECT_EQ(storeDevicePassword(net.bench.flow, index, c.typed), c.result) << what;
      EXPECT_EQ(net.bench.storedPassword(kRemote), c.stored) << what;
      const auto messages = net.bench.ui.messages();
      ASSERT_EQ(messages.size(), 1u) << what;
      EXPECT_EQ(messages[0].text, c.message) << what;
      EXPECT_EQ(net.bench.database.recordAt(index)->verifiedFlag, c.result == 1 ? 1 : 0) << what;
      net.expectBackOnTheCurrentNetwork(what);
      // Each path, the failing ones included, must end the busy state it began.
      EXPECT_EQ(net.bench.ui.busyDepth(), 0) << what;
    }
  }
}

TEST(Hp1Password, EachFormIsTriedOnceAndOnlyWhenItDiffers) {
  struct Case {
    const char* typed;
    std::vector<std::string> forms;
  };
  // Lower case with dashes gives two forms, since adding dashes changes nothing more. Lower case
  // without dashes gives three, and text already in upper case with dashes only one.
  const Case cases[] = {
      {"wrng-pass-word-0000", {"wrng-pass-word-0000", "WRNG-PASS-WORD-0000"}},
      {"wrngpasswordxxxx", {"wrngpasswordxxxx", "WRNGPASSWORDXXXX", "WRNG-PASS-WORD-XXXX"}},
      {"WRNG-PASS-WORD-0000", {"WRNG-PASS-WORD-0000"}},
  };
  for (const Case& c : cases) {
    Hp1Network net(false);
    std::string password = c.typed;
    EXPECT_FALSE(verifyOrAddDevice(net.bench.flow, nullptr, password, &kRemote)) << c.typed;
    // The wire shows keys rather than text, so the expected forms are turned into keys first.
    // Comparing whole vectors checks order and number as well.
    std::vector<Hp1Key> expected;
    for (const std::string& form : c.forms) expected.push_back(hp1KeyOf(form));
    EXPECT_EQ(net.formsTried(), expected) << c.typed;
    EXPECT_EQ(password, c.typed) << "a failed check leaves the caller's text";
  }
}

TEST(Hp1Password, TheFormThatWorkedGoesBackToTheCaller) {
  Hp1Network net(false);
  std::string password = "hplc-rmte-pass-0002";
  ASSERT_TRUE(verifyOrAddDevice(net.bench.flow, nullptr, password, &kRemote));
  // The password is passed in and out: after success the caller holds the upper-cased form, the
  // same text as the record.
  EXPECT_EQ(password, kRemotePassword);
  EXPECT_EQ(net.bench.storedPassword(kRemote), kRemotePassword);
}

TEST(Hp1Add, LearnsTheDeviceThatTakesThePasswordAndPutsItOnTheNetwork) {
  for (const bool turbo : {false, true}) {
    Hp1Network net(turbo);
    // On a network of its own: found only through its password.
    auto stranger = hp1Adapter(kStranger, turbo, kStrangerPassword, "Next Door");
    // Attached after the scan in the constructor, so the database has no record of it yet and the
    // add has to make one.
    net.bench.addRemote(stranger);
    bool named = false;
    ASSERT_TRUE(addDevice(net.bench.flow, "Study", kStrangerPassword, named)) << turbo;
    EXPECT_TRUE(named);
    EXPECT_EQ(stranger->slotKey(1), hp1KeyOf("HomePlug"));
    const store::DeviceRecord* record = net.bench.database.recordAt(net.bench.database.findRecordByMac(kStranger));
    // A MAC without a record must stop the test here, before the pointer is used.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(discovery::fixedText(record->recordName), "Study");
    EXPECT_EQ(discovery::fixedText(record->devicePassword), kStrangerPassword);
    EXPECT_EQ(discovery::fixedText(record->recordNetworkName), "HomePlug");
    EXPECT_EQ(record->verifiedFlag, 1);
    net.expectBackOnTheCurrentNetwork(turbo ? "Turbo" : "HomePlug 1.0");
    const auto messages = net.bench.ui.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device was added to your network.");
  }
}

TEST(Hp1Add, AWrongPasswordRecordsNothing) {
  Hp1Network net(false);
  const int records = net.bench.database.recordCount();
  // Starts as true to prove that a failed add sets it to false.
  bool named = true;
  EXPECT_FALSE(addDevice(net.bench.flow, "Study", "NOBODY-HAS-THIS-ONE", named));
  EXPECT_FALSE(named);
  EXPECT_EQ(net.bench.database.recordCount(), records);
  EXPECT_EQ(net.bench.database.findRecordByName("Study"), 0);
  net.expectBackOnTheCurrentNetwork("wrong add");
}

TEST(Hp1Local, SetLocalDeviceOnlyMovesTheLocalDeviceAndVerifiesIt) {
  for (const bool turbo : {false, true}) {
    Hp1Network net(turbo);
    storeCardNetworkName(net.bench.discovery, "Corvane Shed");
    EXPECT_TRUE(setLocalDeviceOnly(net.bench.ui, net.bench.keys, net.bench.database, "Corvane Shed"));
    EXPECT_EQ(net.local->slotKey(1), hp1KeyOf("Corvane Shed"));
    // The remote adapter keeps the old key, so the two no longer share a network after this
    // command.
    EXPECT_EQ(net.remote->slotKey(1), hp1KeyOf("HomePlug"));
    ASSERT_EQ(net.bench.ui.messages().size(), 1u);
    EXPECT_EQ(net.bench.ui.messages()[0].text, "Local network set to 'Corvane Shed'");
  }
}

TEST(Hp1Local, ALocalDeviceWithoutReadableParametersCannotBeSet) {
  Hp1Network net(false);
  // Cleared by hand after a complete scan, so the parameter image is still present and the flag
  // alone causes the refusal.
  net.bench.discovery.localDevice(0).parametersReadable = 0;
  EXPECT_FALSE(setLocalDeviceOnly(net.bench.ui, net.bench.keys, net.bench.database, "Corvane Shed"));
  const auto messages = net.bench.ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Unable to complete the command.");
  EXPECT_EQ(messages[0].caption, "Problem Occurred");
  EXPECT_EQ(messages[0].icon, MessageIcon::Error);
}

// Every key-slot frame carries parameters from the local device's image:
// before the device gave them, nothing is sent and each command says so.
TEST(Hp1Local, WithoutTheLocalParametersNoKeyIsSentAnywhere) {
  // Hp1Network cannot be used here, because its scan would already have fetched the parameter
  // image. A single full step finds the local device without it, and the assertion on
  // parameterImageCaptured guards that premise.
  WireMembership bench;
  auto local = hp1Adapter(kLocal, false, kLocalPassword, "HomePlug");
  auto remote = hp1Adapter(kRemote, false, kRemotePassword, "HomePlug");
  bench.addCard(local);
  bench.addRemote(remote);
  ASSERT_TRUE(bench.discovery.runFullScanStep());
  ASSERT_FALSE(bench.discovery.parameterImageCaptured());
  // No scan cycle has made records yet, so this creates the remote's. It gives the all-devices
  // command a device with a password to work on.
  bench.givePassword(kRemote, kRemotePassword);
  // Drops the frames sent by discovery, so that the check for key-slot frames below sees only what
  // the three commands sent.
  bench.wire.clearSentFrames(discovery::testing::cardName(0));
  storeCardNetworkName(bench.discovery, "Corvane Shed");

  EXPECT_FALSE(setLocalDeviceOnly(bench.ui, bench.keys, bench.database, "Corvane Shed"));
  const AllDevicesOutcome all = setAllDevices(bench.ui, bench.keys, collectDeviceJobs(bench.database), "Corvane Shed");
  EXPECT_FALSE(all.started);
  bool named = true;
  EXPECT_FALSE(addDevice(bench.flow, "Study", kStrangerPassword, named));

  std::vector<std::string> texts;
  for (const auto& m : bench.ui.messages()) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Unable to complete the command.", "Unable to complete the command.",
                                             kAddFailedText}));
  EXPECT_TRUE(bench.sentOfType(0, 0x04).empty()) << "no key-slot frame";
  EXPECT_EQ(local->slotKey(1), hp1KeyOf("HomePlug"));
  EXPECT_EQ(local->slotKey(0), local->deviceKey());
  EXPECT_EQ(remote->slotKey(1), hp1KeyOf("HomePlug"));
}

TEST(Hp1Local, AReadBackThatDiffersIsLoggedAndRetried) {
  Hp1Network net(false);
  // The image no longer matches the device: every reply differs.
  net.bench.discovery.parameterImage()[30] ^= 0xFF;
  // The setting reads the parameters back and compares them with the image. With one image byte
  // inverted no reply can match, so it gives up after three reads and returns 0.
  EXPECT_EQ(net.bench.keys.setLocalNetworkKey(deriveHomePlug1Key("Corvane Shed")), 0);
  std::ifstream log(net.bench.logPath());
  int entries = 0;
  // Searching backwards from position 0 matches only at the start of the line, and each match adds
  // one.
  for (std::string line; std::getline(log, line);) entries += line.rfind("**SETNEK**", 0) == 0;
  EXPECT_EQ(entries, 3) << "one per differing reply, three reads";
}

}  // namespace
}  // namespace corvane::security::testing
