// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device layers of one program run over a capture backend: the device
// stack as the program wires it, without a working folder (the database is
// never loaded or saved). Its exchanges run on the stack's worker, as the
// program's do. Each run starts from a clean stack, so nothing learnt by an
// earlier run shortens a later one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/device_stack.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/capture_backend.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"

namespace corvane::bench {

inline constexpr std::uint16_t kScanPeriod = 30;  // the preference's default, which the stack starts with

class ScanStack {
 public:
  ScanStack(link::CaptureBackend& backend, Clock& clock);
  ScanStack(const ScanStack&) = delete;
  ScanStack& operator=(const ScanStack&) = delete;

  // Whether the card's list is complete: its local device present, its
  // network named, and `stations` remote devices present with a rate.
  bool listComplete(int card, std::size_t stations);

  // Lists the cards and starts the engine: the first full step.
  bool start();
  // Runs the engine as a window timer would (ticks due every interval from
  // the previous due time, late ones at once) until `done` holds after a
  // tick or `limitMs` have passed. True when `done` held. Each tick, and
  // `done` after it, runs on the worker.
  bool tickUntil(const std::function<bool()>& done, std::uint64_t limitMs);
  // How long the last tick of tickUntil ran.
  std::uint64_t lastTickMs() const { return lastTickMs_; }
  // Runs the work on the stack's worker and waits for it.
  template <typename Work>
  auto call(Work&& work) {
    return stack.call(std::forward<Work>(work));
  }

  Clock& clock;
  ScriptedUserInterface ui;
  app::DeviceStack stack;
  link::Link& link;
  mme::MessageLayer& layer;
  store::DeviceDatabase& database;
  link::DeviceLock& lock;
  discovery::Discovery& discovery;

 private:
  std::uint64_t lastTickMs_ = 0;
};

}  // namespace corvane::bench
