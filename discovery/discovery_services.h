// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the layers above discovery supply to it, and its settings.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace corvane::discovery {

// Every unset handler does nothing; an unset tickMayRun lets every tick run.
struct DiscoveryServices {
  // The Main page's refresh, with the scan phase it comes from.
  std::function<void(int phase)> refreshDeviceViews;
  std::function<void()> networkChangeRefresh;
  // The firmware upgrade button: enabled when an AV or Turbo local device is found.
  std::function<void(bool enabled)> enableUpgradeButton;
  // The parameter log: kind 1 for a second copy, 0 otherwise.
  std::function<void(int kind, std::span<const std::uint8_t> image)> appendParameterLog;
  // The automatic-scanning switch.
  std::function<bool()> tickMayRun;
  std::function<void()> clearForceScan;
  std::function<void(bool on)> setAutoScan;
  // The scan timer started (with its interval) or stopped.
  std::function<void(bool running, unsigned intervalMs)> timerChanged;
  // A tick's scan phase has ended (the full step's phase 7 included): what
  // the phase learnt is all in the tables now.
  std::function<void(int phase)> phaseEnded;
};

struct ScanSettings {
  int diagnosticsLevel = 0;
  std::string workingFolder;  // where scan.log goes
  // The first start asks for the stations and their rates at once instead of on the timer's ticks.
  bool firstListAtOnce = true;
};

}  // namespace corvane::discovery
