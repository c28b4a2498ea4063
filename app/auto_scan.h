// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The automatic-scanning switch. Every operation that exchanges frames pauses
// the periodic scan with setAutoScan(false), keeps the result and hands it
// back when done, so nested pauses restore what each level found. Atomic:
// the worker threads flip it while the scan timer reads it.
#include <atomic>
#include <cstdint>

namespace corvane::app {

class AutoScanSwitch {
 public:
  // Returns true when scanning was on before the call, then turns it on or off.
  bool setAutoScan(bool on) { return autoScanOff_.exchange(on ? 0 : 1) == 0; }
  // Non-zero while automatic scanning is paused.
  std::int32_t autoScanOff() const { return autoScanOff_.load(); }

  // One scan requested while scanning is off (the Main page's Scan button);
  // the scan engine clears it after its next full step.
  void raiseForceScan() { forceScan_.store(true); }
  void clearForceScan() { forceScan_.store(false); }
  bool forceScan() const { return forceScan_.load(); }

  // Whether a scan timer tick may do its work.
  bool tickMayRun() const { return autoScanOff() == 0 || forceScan(); }

 private:
  std::atomic<std::int32_t> autoScanOff_{0};
  std::atomic<bool> forceScan_{false};
};

}  // namespace corvane::app
