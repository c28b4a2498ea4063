// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/record_new_devices.h"

#include <algorithm>

namespace corvane::discovery {

// Gives each used slot a record unless its address already has one or is unanswered. The database
// is searched anew per slot, so an address repeated in a later slot finds the record just added,
// and each name is chosen after earlier additions.
int recordNewDevices(store::DeviceDatabase& database, const CardNetwork& card, std::span<const Mac> unanswered) {
  if (!card.localPresent) return 0;
  int added = 0;
  for (const RemoteDevice& slot : card.remotes) {
    if (slot.mac == kZeroMac || database.findRecordByMac(slot.mac) != 0) continue;
    if (std::find(unanswered.begin(), unanswered.end(), slot.mac) != unanswered.end()) continue;
    store::DeviceRecord record;
    record.recordMac = slot.mac;
    setFixedText(record.recordName, database.freeDeviceName());
    // A full table gives the device no record.
    if (database.appendRecord(record) != 0) ++added;
  }
  return added;
}

}  // namespace corvane::discovery
