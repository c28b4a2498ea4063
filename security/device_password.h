// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device passwords: checking one against its device ("Set Device
// Password"), and finding a device by its password alone to put it on the
// network ("Add Device to Network"). The password is retried in the forms
// users commonly get wrong (lower case, missing dashes). The two dialogs and
// `corvane-cli verify-password` / `add-device` share these. No Qt.
#include "platform/translatable.h"
#include <cstddef>
#include <string>
#include <string_view>

#include "discovery/remote_records.h"
#include "platform/mac.h"
#include "platform/user_interface.h"
#include "security/key_setting.h"
#include "security/user_command.h"
#include "store/database.h"

namespace corvane::security {

// Prefixes of a stored password: not found at the last test, or refused by the device.
inline constexpr char kCheckMarker[] = "CHECK ";
inline constexpr char kNotMarker[] = "Not ";
inline constexpr char kDefaultDeviceNameEntry[] = "Name";
inline constexpr std::size_t kPasswordEntryLength = 25;  // what a password box gives
inline constexpr std::size_t kDeviceNameEntryLength = 31;  // fits the record's name and the pending name
inline constexpr std::size_t kDashPositions[] = {4, 9, 14};
inline constexpr unsigned kDetectAttempts = 5;
inline constexpr unsigned kDetectWaitMs = 200;

inline constexpr char kPasswordHelpText[] =
    CORVANE_TEXT("The Password typically appears as a number and letter code, in groups of four, separated by "
    "dashes.\n\n(ie QM3T-WD7P-HN5C-RVJ9)\nIt is found on the device or packaging.");
inline constexpr char kSelectDeviceFirstText[] = CORVANE_TEXT("Please select a device first by clicking on it.");
inline constexpr char kDeviceNotDetectedText[] =
    CORVANE_TEXT("Device was not detected.\nMake sure it is plugged in and try again.");
inline constexpr char kDeviceAddedText[] = CORVANE_TEXT("Device was added to your network.");
inline constexpr char kPasswordVerifiedText[] = CORVANE_TEXT("Password Verified as correct.");
inline constexpr char kAddFailedText[] =
    CORVANE_TEXT("A Device With The Entered Password Was Not Detected. \nPlease Check The Password and Check Your "
    "Device Connection.");
inline constexpr char kNoNewDeviceText[] =
    CORVANE_TEXT("No new device joined your network.\nPlease check the password and that the device is plugged in.");
inline constexpr char kEnterAnotherNameText[] = CORVANE_TEXT("Please enter another name.");
// "The name "Kitchen" is already taken by the device 00:B0:52:00:00:11. Please enter another name."
std::string nameTakenText(const std::string& name, const std::string& holderMac);
inline constexpr char kEnterPasswordText[] = CORVANE_TEXT("Please enter a Password.");

// The device pictures of the two dialogs, drawn at (10, 70).
inline constexpr int kDevicePictureX = 10;
inline constexpr int kDevicePictureY = 70;
inline constexpr char kAvDevicePicture[] = "oemDevice.bmp";
inline constexpr char kTurboDevicePicture[] = "oemDeviceIconHS.bmp";
inline constexpr char kPlainDevicePicture[] = "oemDeviceIconLS.bmp";
// By the first remote device of known type: AV, Turbo, otherwise (also none).
std::string_view devicePictureFile(const discovery::CardNetwork& card);

// Dashes at 4, 9 and 14 where they are missing (never at the very end);
// the text stays within 24 characters.
void insertPasswordDashes(std::string& text);
// The stored password without a leading "CHECK " and then "Not ".
std::string withoutPasswordMarkers(std::string text);

// The steps a password check or an add names on the device worker.
inline constexpr char kLookingForDeviceStep[] = CORVANE_TEXT("Looking for the device %1");
inline constexpr char kCheckingPasswordStep[] = CORVANE_TEXT("Checking the password of %1 (form %2 of %3)");
inline constexpr char kSearchingPasswordStep[] =
    CORVANE_TEXT("Looking for the device with this password (form %1 of %2)");
inline constexpr char kJoiningDeviceStep[] = CORVANE_TEXT("Putting %1 on the network");
inline constexpr char kRestoringLocalStep[] = CORVANE_TEXT("Putting the local device back on its network");
inline constexpr char kAvAddStep[] = CORVANE_TEXT("Sending the network key to the device with this password");
inline constexpr char kAwaitingJoinStep[] = CORVANE_TEXT("Waiting for the device to join the network");
inline constexpr char kStoringPasswordStep[] = CORVANE_TEXT("Storing the password of %1");

// checkDevicePassword's and storeDevicePassword's results.
inline constexpr int kPasswordRight = 1;
inline constexpr int kPasswordWrong = 0;
inline constexpr int kDeviceNotDetected = -1;
inline constexpr int kPasswordCheckCancelled = -2;  // stopped between two tries; nothing is reported

// One run of a password workflow. `control`, when set, hears each step and
// stops the run between two password forms (or two presence probes) once
// cancelled; the local device is left on its network.
struct PasswordWorkflow {
  KeySetting& keys;
  store::DeviceDatabase& database;
  UserInterface& ui;
  app::OperationControl* control = nullptr;
};

// Verifies `password` against the device at `mac`, or, without a MAC,
// finds the device that takes it and adds it under `name`: the name and
// password go to that device's record, and to no other. Reports with a
// box; true on success, with `password` then in the form that worked.
// Cancelled: false, and no box.
bool verifyOrAddDevice(PasswordWorkflow& flow, const std::string* name, std::string& password, const Mac* mac);

// HomePlug 1.0 and Turbo: kPasswordRight, kPasswordWrong or kDeviceNotDetected
// (after its box), or kPasswordCheckCancelled.
int checkDevicePassword(PasswordWorkflow& flow, DeviceKeyJob& job);

// "Set Device Password", OK after the length check: stores the password in
// the record (1-based index), checks it (not for HomePlug AV), marks it,
// saves the database. Returns checkDevicePassword's result (1 for AV); a
// cancelled check leaves the password marked as not checked.
int storeDevicePassword(PasswordWorkflow& flow, int recordIndex, const std::string& typed);

// "Add Device to Network", the checks of OK: the name is cut to 31
// characters; false after the box when it is empty or taken, or when the
// password is the placeholder or of the wrong length.
bool checkAddDeviceEntry(UserInterface& ui, const store::DeviceDatabase& database, std::string& name,
                         const std::string& password);
// Adds the device; on success saves the database. `namedRecord` tells
// whether a record now carries the name (HomePlug 1.0 and Turbo).
bool addDevice(PasswordWorkflow& flow, const std::string& name, std::string password, bool& namedRecord);

}  // namespace corvane::security
