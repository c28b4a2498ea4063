// SPDX-License-Identifier: GPL-3.0-or-later
// What the user types before anything is sent: network names, the add
// dialog's entries, the dashes of a device password and its marks, and the
// device picture the dialogs choose.
#include <gtest/gtest.h>

#include <string>

#include "discovery/discovery_bench.h"
#include "security/device_password.h"
#include "security/password_rules.h"
#include "security/privacy.h"

namespace corvane::security {
namespace {

// Tables of typed input are run through the functions that judge or reshape it, with no adapter or
// simulated network behind them. The two entry tests hand a scripted user interface to the checker
// and then read back the boxes it collected, so the returned verdict and the text shown are tested
// together. The add test also needs a database in a temporary folder, holding one record whose
// name can collide. The remaining tests compare plain results, down to the picture file chosen
// from the remote slots.
constexpr char kNameBoxText[] =
    "The Network Name Entered is Invalid.\nPlease Enter a Network Name between 4 and 24 characters";

// Each refusal says the rule the name broke: a name with an accented letter
// is refused for its characters, also when the accent's bytes make it too long.
TEST(NetworkNameEntry, FourToTwentyFourPrintableCharacters) {
  struct Case {
    std::string name;
    bool accepted;
    const char* refusal = nullptr;
  };
  // Length is counted in bytes: 23 letters plus the two bytes C3 A9 make 25, which breaks both
  // rules, and the expected text shows that the character rule wins. "Caf" with the same two bytes
  // is five long, so only its characters are wrong.
  const Case cases[] = {
      {std::string(24, 'n'), true},
      {"Two Words", true},
      {std::string(25, 'n'), false, kNameBoxText},
      {"abc", false, kNameBoxText},
      {"Net\tName", false, kNetworkNameCharactersText},
      {"Caf\xC3\xA9 Network", false, kNetworkNameCharactersText},
      {std::string(23, 'n') + "\xC3\xA9", false, kNetworkNameCharactersText},
      {"Caf\xC3\xA9", false, kNetworkNameCharactersText},
  };
  for (const Case& c : cases) {
    ScriptedUserInterface ui;
    EXPECT_EQ(checkNetworkNameEntry(ui, c.name), c.accepted) << c.name;
    const auto messages = ui.messages();
    // This has to be an assertion that stops the test, since messages[0] is read below. An
    // accepted name must raise no box at all.
    ASSERT_EQ(messages.size(), c.accepted ? 0u : 1u) << c.name;
    if (c.accepted) continue;
    EXPECT_EQ(messages[0].text, c.refusal) << c.name;
    EXPECT_EQ(messages[0].caption, "Invalid Entry");
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
  }
}

TEST(AddDeviceEntry, NeedsAFreeNameAndARealPassword) {
  ScriptedUserInterface ui;
  discovery::testing::TempDir folder;
  store::DeviceDatabase database(folder.file("Corvane.data"), ui);
  // The one name already taken. Its MAC reappears in the expected refusal, so the two must be
  // changed together.
  store::DeviceRecord kitchen;
  discovery::setFixedText(kitchen.recordName, "Kitchen");
  kitchen.recordMac = Mac{0x00, 0xB0, 0x52, 0x00, 0x00, 0x11};
  database.appendRecord(kitchen);
  struct Case {
    std::string name;
    std::string password;
    const char* message;  // nullptr: accepted
    std::string nameAfter;
  };
  // A name that is too long is not refused but cut: 40 characters go in, the entry is accepted,
  // and the caller's string holds 31 afterwards.
  const std::string longName(40, 'x');
  const Case cases[] = {
      {"Garage", "GARG-EPAS-SWRD-0001", nullptr, "Garage"},
      {longName, "GARG-EPAS-SWRD-0001", nullptr, std::string(31, 'x')},
      {"", "GARG-EPAS-SWRD-0001", "Please enter another name.", ""},
      {"Kitchen", "GARG-EPAS-SWRD-0001",
       "The name \"Kitchen\" is already taken by the device 00:B0:52:00:00:11. Please enter another name.", "Kitchen"},
      {"Garage", "", "Please enter a Password.", "Garage"},
      {"Garage", "abc", "The Device Password Entered is Invalid.\nPlease check it and try again.", "Garage"},
  };
  for (const Case& c : cases) {
    ui.clear();
    // The checker may shorten the name in place, so it gets a copy and the table row stays as
    // written.
    std::string name = c.name;
    EXPECT_EQ(checkAddDeviceEntry(ui, database, name, c.password), c.message == nullptr) << c.name;
    EXPECT_EQ(name, c.nameAfter);
    const auto messages = ui.messages();
    ASSERT_EQ(messages.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(messages[0].text, c.message);
    }
  }
}

TEST(PasswordDashes, GoWhereTheyAreMissingWithinTwentyFourCharacters) {
  // Dashes already in place are kept and only the missing ones added. The limit of 24 includes the
  // dashes: of 24 letters, 21 remain beside three dashes and V, W and X are dropped. Four letters
  // get no dash, because one is added only when a fifth character follows.
  const std::pair<std::string, std::string> cases[] = {
      {"QM3TWD7PHN5CRVJ9", "QM3T-WD7P-HN5C-RVJ9"},
      {"QM3T-WD7P-HN5C-RVJ9", "QM3T-WD7P-HN5C-RVJ9"},
      {"QM3T-WD7PHN5C-RVJ9", "QM3T-WD7P-HN5C-RVJ9"},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCD-EFGH-IJKL-MNOPQRSTU"},
      {"ABCDE", "ABCD-E"},
      {"ABCD", "ABCD"},
  };
  for (const auto& [typed, dashed] : cases) {
    std::string text = typed;
    insertPasswordDashes(text);
    EXPECT_EQ(text, dashed) << typed;
  }
}

// Both marks can stand in front of one password and are then both removed. The same word after the
// start belongs to the password and stays.
TEST(PasswordMarks, OnlyALeadingMarkIsRemoved) {
  EXPECT_EQ(withoutPasswordMarkers("CHECK QM3T-WD7P"), "QM3T-WD7P");
  EXPECT_EQ(withoutPasswordMarkers("Not QM3T-WD7P"), "QM3T-WD7P");
  EXPECT_EQ(withoutPasswordMarkers("CHECK Not QM3T"), "QM3T");
  EXPECT_EQ(withoutPasswordMarkers("QM3T-CHECK X"), "QM3T-CHECK X");
}

TEST(DevicePicture, ChosenByTheFirstRemoteDeviceOfKnownType) {
  struct Case {
    std::vector<std::int32_t> types;  // remote slots in order
    const char* file;
  };
  // A slot of type 0 is passed over, so the AV device behind it decides. Otherwise slot order
  // decides, not speed: HomePlug 1.0 ahead of AV still gives the LS picture, which is also the
  // answer when there are no remotes.
  const Case cases[] = {
      {{}, "oemDeviceIconLS.bmp"},
      {{0, discovery::kRemoteAv}, "oemDevice.bmp"},
      {{discovery::kRemoteTurbo, discovery::kRemoteAv}, "oemDeviceIconHS.bmp"},
      {{discovery::kRemoteHomePlug1, discovery::kRemoteAv}, "oemDeviceIconLS.bmp"},
  };
  for (const Case& c : cases) {
    discovery::CardNetwork card;
    for (std::size_t i = 0; i < c.types.size(); ++i) {
      card.remotes[i].mac = {0x00, 0x0B, 0x3B, 0, 0, static_cast<std::uint8_t>(i + 1)};
      card.remotes[i].remoteType = c.types[i];
    }
    EXPECT_EQ(devicePictureFile(card), c.file);
  }
}

}  // namespace
}  // namespace corvane::security
