// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/device_records.h"

#include <algorithm>

namespace corvane::ui {

void removeRemoteDevice(discovery::CardNetwork& card, const Mac& mac) {
  if (mac == kZeroMac) return;
  auto& slots = card.remotes;
  const auto found = std::find_if(slots.begin(), slots.end(),
                                  [&](const discovery::RemoteDevice& d) { return d.mac == mac; });
  if (found == slots.end()) return;
  // With the device in slot 2, slot 3 moves into 2, slot 4 into 3 and so on. The last slot would
  // then appear twice, so it is cleared next.
  std::move(found + 1, slots.end(), found);
  slots.back() = discovery::RemoteDevice{};
}

void deleteRecord(store::DeviceDatabase& database, discovery::CardNetwork& card, int index,
                  const std::function<void(const Mac&)>& removeRow) {
  const store::DeviceRecord* record = database.recordAt(index);
  if (!record) return;
  // The record goes last, after its slot and row have been found by this address.
  const Mac mac = record->recordMac;
  removeRemoteDevice(card, mac);
  if (removeRow) removeRow(mac);
  database.removeRecord(index);
}

void purgeEmptyRecords(store::DeviceDatabase& database) {
  // Runs downwards, so records that close up after a removal are ones already checked.
  for (int index = database.recordCount(); index >= 1; --index)
    if (database.recordAt(index)->recordMac == kZeroMac) database.removeRecord(index);
}

}  // namespace corvane::ui
