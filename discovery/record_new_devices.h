#pragma once
// Every device seen on the current card gets a record in the device
// database: the database half of the Main page's list refresh, shared by the
// GUI and the command line.
#include <cstddef>
#include <string>
#include <vector>

#include "discovery/remote_records.h"
#include "store/database.h"

namespace corvane::discovery {

inline constexpr std::size_t kPendingTextLength = 39;  // name and password, characters
inline constexpr std::size_t kRecordNameLength = 31;   // what a given name keeps

// A name and a password waiting for the device that a HomePlug AV add put on
// the network; the next refresh hands them to a device record.
struct PendingDeviceAssignment {
  std::string name;
  std::string password;
  bool pending = false;
  // The devices already present when the add began: none of them is the
  // added device, so none of them may take its name and password.
  std::vector<Mac> presentBefore;

  // Starts an assignment on `card`'s network as it is now.
  void begin(std::string newName, std::string newPassword, const CardNetwork& card);
};

// For each used slot of `card`: a device without a record gets one, named by
// a pending assignment or "Device n"; with an assignment pending, a present
// device other than the local one that has a record takes it. Does nothing
// unless the card's local device is present. Returns how many records were added.
int recordNewDevices(store::DeviceDatabase& database, const CardNetwork& card,
                     PendingDeviceAssignment* assignment = nullptr);

}  // namespace corvane::discovery
