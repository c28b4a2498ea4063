// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Main and About pages share while the program runs. No Qt.
#include <cstdint>
#include <functional>
#include <string>

namespace corvane::ui {

struct SharedPageState {
  // The `autoScan` preference as the About page's box last set it; it lasts
  // until the program ends (the preferences file is never written).
  std::uint16_t autoScan = 1;
  // Told when the About page changed it (the Main page shows the new state).
  std::function<void()> autoScanChanged;
  // The Main page's deleteRecord (1-based index): the record, its device's
  // slot and its list row go; for the Diagnostics page's history. Unset
  // while the Main page does not exist.
  std::function<void(int index)> deleteRecord;
  // The outcome of the user's latest operation, in words, for the Main
  // page's status line; resultChanged is told of each new one.
  std::string lastResult;
  std::function<void()> resultChanged;
  void tellResult(std::string result) {
    lastResult = std::move(result);
    if (resultChanged) resultChanged();
  }
};

}  // namespace corvane::ui
