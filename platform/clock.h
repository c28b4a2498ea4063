// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Millisecond time for every wait of the program. Waits for frames block on
// the capture (link/capture_backend.h) up to a deadline read on this clock.
// Injected, so that tests can run the protocol's waits on a clock that jumps
// instead of sleeping.
#include <atomic>
#include <cstdint>

namespace corvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t nowMs() = 0;
  virtual void sleepMs(unsigned ms) = 0;
  // True when time moves only by sleeping (a test clock): a wait for an
  // event then sleeps straight to the event's time instead of blocking on
  // real time, since nothing else would move the clock there.
  virtual bool jumps() const { return false; }
};

// Real time: a monotonic clock and real sleeps.
class SystemClock final : public Clock {
 public:
  std::uint64_t nowMs() override;
  void sleepMs(unsigned ms) override;
  static SystemClock& instance();
};

// Time that only moves when somebody sleeps: sleepMs(n) advances it by n at
// once. Safe to share between threads.
class ManualClock final : public Clock {
 public:
  std::uint64_t nowMs() override { return now_.load(); }
  void sleepMs(unsigned ms) override { now_.fetch_add(ms); }
  void advance(unsigned ms) { now_.fetch_add(ms); }
  bool jumps() const override { return true; }

 private:
  std::atomic<std::uint64_t> now_{1'000'000};
};

}  // namespace corvane
