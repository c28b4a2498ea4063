// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One process-wide lock that serialises all frame traffic: every operation
// that exchanges frames holds it for its whole duration (nesting allowed).
// The scan's timer tick and the user-interface thread only try to take it,
// so they never wait behind a worker.
#include "platform/translatable.h"
#include <mutex>

namespace corvane::link {

// What the user-interface thread shows, caption "Attention!" with the warning
// icon, when it finds the lock taken and refuses a command.
inline constexpr char kDeviceBusyText[] =
    CORVANE_TEXT("Another operation is in progress. Please wait until it has finished.");

class DeviceLock {
 public:
  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;  // guards the Link, the pending AV request and the transfer state
};

}  // namespace corvane::link
