// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One process-wide lock that serialises all frame traffic: every operation
// that exchanges frames holds it for its whole duration (nesting allowed).
// The scan's timer tick and the user-interface thread only try to take it,
// so they never wait behind a worker.
#include "platform/captions.h"
#include "platform/translatable.h"
#include "platform/user_interface.h"
#include <mutex>

namespace corvane::link {

// What the user-interface thread shows when it refuses a command because
// another operation runs (refuseBusy: the one busy box of every page).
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

// The busy box: the one refusal of a user command while another operation
// runs (the lock is taken or the device worker runs an operation).
inline void refuseBusy(UserInterface& ui) { ui.messageBox(kDeviceBusyText, kCaptionAttention, MessageIcon::Warning); }

// A user command on the interface thread never waits for the lock (a worker
// that holds it may be waiting for this thread to show its message box): the
// lock, owned, or not owned after the busy box.
inline std::unique_lock<DeviceLock> tryStartUserCommand(DeviceLock& lock, UserInterface& ui) {
  std::unique_lock<DeviceLock> hold(lock, std::try_to_lock);
  if (!hold.owns_lock()) refuseBusy(ui);
  return hold;
}

}  // namespace corvane::link
