// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every device seen on the current card gets a record in the device
// database: the database half of the Main page's list refresh, shared by the
// GUI and the command line.
#include <cstddef>
#include <span>

#include "discovery/remote_records.h"
#include "store/database.h"

namespace corvane::discovery {

inline constexpr std::size_t kRecordNameLength = 31;  // what a given name keeps

// For each used slot of `card`: a device without a record gets one, named
// "Device n", unless it is among `unanswered` (stations only named by another
// device's list, which a forged list could fill). Does nothing unless the
// card's local device is present. Returns how many records were added.
int recordNewDevices(store::DeviceDatabase& database, const CardNetwork& card, std::span<const Mac> unanswered = {});

}  // namespace corvane::discovery
