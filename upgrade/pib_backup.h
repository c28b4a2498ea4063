// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The backup an AV upgrade keeps before it writes anything: the parameter
// block the device uses now (module 2), read in chunks and saved in the
// working folder under the device's address and the date, so that the old
// settings can be put back with a later upgrade.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mac.h"
#include "upgrade/upgrade_services.h"

namespace corvane::upgrade {

enum class BackupRead { Read, Failed, Stopped };

// Reads module 2 of the target. `device` gets the address the device answered
// from (its own, even when it was asked at 00:B0:52:00:00:01). Takes the lock.
BackupRead readDeviceParameterBlock(const UpgradeServices& services, const LocalTarget& target,
                                    std::vector<std::uint8_t>& block, Mac& device);

// "00B052123456_2024-05-01.PIB"; a second backup of the same day gets "_2", ...
std::string backupFileName(const Mac& device, const std::string& date, int copy = 1);
// Today's local date as "YYYY-MM-DD".
std::string todayText();

// Whether a file name is one backupFileName makes.
bool isBackupFileName(std::string_view name);

// Saves the block owner-only (it holds the network key), never over an
// earlier backup, after removing what killed saves of any backup left in the
// folder. The path written, or empty when it could not be written.
std::string saveParameterBlockBackup(const std::string& folder, const Mac& device, const std::string& date,
                                     const std::vector<std::uint8_t>& block);

}  // namespace corvane::upgrade
