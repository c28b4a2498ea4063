// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Applying a private network name: to the local device alone, or to every
// device whose password is in the database and then the local device. The
// Privacy page and `corvane-cli set-network` share these. No Qt.
#include "platform/translatable.h"
#include <functional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "platform/mac.h"
#include "platform/user_interface.h"
#include "security/key_setting.h"
#include "security/user_command.h"
#include "store/database.h"

namespace corvane::security {

inline constexpr char kProblemCaption[] = CORVANE_TEXT("Problem Occurred");
inline constexpr char kNetworkNameSettingCaption[] = CORVANE_TEXT("Network Name Setting ");  // the trailing space is the caption's
inline constexpr char kLocalNetworkSetText[] = CORVANE_TEXT("Local network set to '%1'");
inline constexpr char kUnableToCompleteText[] = CORVANE_TEXT("Unable to complete the command.");
inline constexpr char kSetAllDevicesPromptText[] =
    CORVANE_TEXT("Setting the network name on the devices whose password has been entered\n"
    "This may take few seconds....Click on 'Ok' button.");
inline constexpr char kAllDevicesAddedText[] = CORVANE_TEXT("All Devices are successfully added to the network.");
// The part: the devices not added, one a line.
inline constexpr char kSomeDevicesFailedText[] = CORVANE_TEXT("Some Devices could not be added to your network.\n%1");
// The parts: the devices that joined, that could not be added, that were not tried ("-": none).
inline constexpr char kSetAllDevicesCancelledText[] =
    CORVANE_TEXT("Setting the network name was cancelled.\nJoined the network: %1\nCould not be added: %2\n"
                 "Not tried: %3");

// The steps "Set All Devices" and "Set Local Device Only" name on the device worker.
inline constexpr char kSettingDeviceStep[] = CORVANE_TEXT("Setting the network name on %1 (%2 of %3)");
inline constexpr char kSettingLocalStep[] = CORVANE_TEXT("Setting the network name on the local device");
inline constexpr char kAwaitingDevicesStep[] = CORVANE_TEXT("Waiting for the devices to join the network");

// "Local network set to 'name'".
std::string localNetworkSetText(const std::string& name);
// The report of a Set All Devices that added some: the devices not added, "name (MAC)", one a line.
std::string someDevicesFailedText(const std::vector<std::string>& notAdded);

// The length check, then the character rule; false after their box.
bool checkNetworkNameEntry(UserInterface& ui, const std::string& name);
// The name and its network membership key (for every family; the next scan
// puts the key read from the device there) go into the current card's
// record, and the next scan records them for the local device.
void storeCardNetworkName(discovery::Discovery& discovery, const std::string& name);

// Sets the key of `name` on the local device and reports it; true when the
// device confirmed. The database is saved on success. `control`, when set,
// hears the step (there is nothing to cancel).
bool setLocalDeviceOnly(UserInterface& ui, KeySetting& keys, store::DeviceDatabase& database,
                        const std::string& name, app::OperationControl* control = nullptr);

// What "Set All Devices" did.
struct AllDevicesOutcome {
  int records = 0;          // the records it worked through
  int succeeded = 0;        // the local device's record and every device that joined
  std::vector<Mac> joined;  // remote devices seen on the network afterwards
  std::vector<std::string> notAdded;  // "name (MAC)" of every device tried that did not join
  std::vector<std::string> notTried;  // "name (MAC)" of the devices a cancel left out
  bool started = false;     // false when the name was refused or the local device cannot be set
  bool cancelled = false;   // the user stopped it between two devices
};

// One job per database record, as stored (marker prefix included).
std::vector<DeviceKeyJob> collectDeviceJobs(const store::DeviceDatabase& database);

// Puts every job's device on the network `name`, then the local device, and
// reports, naming the devices that could not be added. A HomePlug AV device
// counts as added only when the local device's network information lists it
// afterwards. Holds the device lock until the devices are done, not while its
// message box is shown. `joinedDevices`, when set, hears the outcome before
// the report (the caller writes the network name into those records).
// `control`, when set, hears each device's step; a cancel stops before the
// next remote device, and the local device still takes the new name so that
// it stays with the devices that joined; the report then names the devices
// that joined, that could not be added and that were not tried.
AllDevicesOutcome setAllDevices(UserInterface& ui, KeySetting& keys, std::vector<DeviceKeyJob> jobs,
                                const std::string& name,
                                const std::function<void(const AllDevicesOutcome&)>& joinedDevices = {},
                                app::OperationControl* control = nullptr);

// The network name of every record whose device joined.
void recordJoinedDevices(store::DeviceDatabase& database, const AllDevicesOutcome& outcome,
                         const std::string& name);

}  // namespace corvane::security
