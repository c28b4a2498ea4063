// SPDX-License-Identifier: GPL-3.0-or-later
// The names of parameter-block backups: what the next backup takes for an
// earlier one when it clears the leftovers of killed saves.
#include <gtest/gtest.h>

#include "upgrade/pib_backup.h"

namespace corvane::upgrade {
namespace {

TEST(BackupName, OnlyTheNamesBackupsGetAreTakenForBackups) {
  const Mac device{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
  for (const std::string& name : {backupFileName(device, "2024-05-01"), backupFileName(device, "2024-05-01", 2),
                                  backupFileName(device, "2024-05-01", 12)})
    EXPECT_TRUE(isBackupFileName(name)) << name;
  for (const char* name : {"Corvane Utility.data", "00B0525CA001_2024-05-01.PIB.bak", "00B0525CA001_2024-05-01.pib",
                           "00b0525ca001_2024-05-01.PIB", "00B0525CA001_2024-5-01.PIB", "00B0525CA001_2024-05-01_.PIB",
                           "00B0525CA001_2024-05-01_x.PIB", "X00B0525CA001_2024-05-01.PIB", "00B0525CA001-2024-05-01.PIB",
                           ".PIB", ""})
    EXPECT_FALSE(isBackupFileName(name)) << name;
}

}  // namespace
}  // namespace corvane::upgrade
