// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The database operations that the device lists share with the other pages:
// deleting a record with its device, freeing a device's slot, dropping empty
// records. They act on the current card's table. No Qt.
#include <functional>

#include "discovery/remote_records.h"
#include "platform/mac.h"
#include "store/database.h"

namespace corvane::ui {

// Frees the card's slot of a device: the later slots move one place down and
// the last slot is cleared. An all-zero address does nothing.
void removeRemoteDevice(discovery::CardNetwork& card, const Mac& mac);

// Deletes the record of a 1-based index together with its device's slot and
// list row (removeRow); an index outside the table does nothing.
void deleteRecord(store::DeviceDatabase& database, discovery::CardNetwork& card, int index,
                  const std::function<void(const Mac&)>& removeRow);

// Removes every record whose address is all zero (such a record has no
// device slot to free).
void purgeEmptyRecords(store::DeviceDatabase& database);

}  // namespace corvane::ui
