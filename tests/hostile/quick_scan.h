// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A working folder whose maker's preferences ask for a quick scan: every
// phase of a cycle meets what the hostile host sends, and a cycle takes
// well under a second.
#include <cstdint>
#include <memory>

#include "platform/atomic_file.h"
#include "store/preferences.h"
#include "support/temp_folder.h"

namespace corvane::test::hostile {

inline std::unique_ptr<TempFolder> quickScanFolder(std::int32_t scanPeriod) {
  auto folder = std::make_unique<TempFolder>();
  store::Preferences preferences = store::defaultPreferences();
  preferences.scanPeriod = scanPeriod;
  writeFileAtomically(folder->file(store::kPreferencesFileName), store::encodePreferences(preferences));
  return folder;
}

}  // namespace corvane::test::hostile
