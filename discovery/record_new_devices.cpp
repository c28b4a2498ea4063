#include "discovery/record_new_devices.h"

#include <algorithm>

namespace corvane::discovery {

namespace {

void takeAssignment(store::DeviceRecord& record, const PendingDeviceAssignment& assignment) {
  setFixedText(record.recordName, std::string_view(assignment.name).substr(0, kRecordNameLength));
  setFixedText(record.devicePassword, std::string_view(assignment.password).substr(0, kPendingTextLength));
}

bool wasPresentBefore(const PendingDeviceAssignment& assignment, const Mac& mac) {
  return std::find(assignment.presentBefore.begin(), assignment.presentBefore.end(), mac) !=
         assignment.presentBefore.end();
}

}  // namespace

void PendingDeviceAssignment::begin(std::string newName, std::string newPassword, const CardNetwork& card) {
  name = std::move(newName);
  password = std::move(newPassword);
  pending = true;
  presentBefore.clear();
  for (const RemoteDevice& slot : card.remotes)
    if (slot.present && slot.mac != kZeroMac) presentBefore.push_back(slot.mac);
}

int recordNewDevices(store::DeviceDatabase& database, const CardNetwork& card,
                     PendingDeviceAssignment* assignment) {
  if (!card.localPresent) return 0;
  int added = 0;
  for (const RemoteDevice& slot : card.remotes) {
    if (slot.mac == kZeroMac) continue;
    const bool pending = assignment && assignment->pending;
    if (const int index = database.findRecordByMac(slot.mac); index != 0) {
      if (pending && slot.present && slot.mac != card.localMac && !wasPresentBefore(*assignment, slot.mac)) {
        takeAssignment(*database.recordAt(index), *assignment);
        assignment->pending = false;
      }
      continue;
    }
    store::DeviceRecord record;
    record.recordMac = slot.mac;
    if (pending)
      takeAssignment(record, *assignment);
    else
      setFixedText(record.recordName, database.freeDeviceName());
    // A full table gives the device no record; the assignment keeps waiting.
    if (database.appendRecord(record) == 0) continue;
    ++added;
    if (pending) assignment->pending = false;
  }
  return added;
}

}  // namespace corvane::discovery
