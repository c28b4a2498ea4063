// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/user_command.h"

namespace corvane::security {

// Returning the lock object hands ownership to the caller, so the device stays reserved until that
// object is destroyed.
std::unique_lock<link::DeviceLock> tryStartUserCommand(link::DeviceLock& lock, UserInterface& ui) {
  std::unique_lock<link::DeviceLock> hold(lock, std::try_to_lock);
  if (!hold.owns_lock())
    ui.messageBox(kOperationInProgressText, kOperationInProgressCaption, MessageIcon::Warning);
  return hold;
}

}  // namespace corvane::security
