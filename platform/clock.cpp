// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace corvane {

// Backs the real clock with steady_clock, so a change of the system date never moves a deadline.
std::uint64_t SystemClock::nowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::sleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

SystemClock& SystemClock::instance() {
  // Built once, on first use, even when threads race here.
  static SystemClock clock;
  return clock;
}

}  // namespace corvane
