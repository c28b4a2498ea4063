#pragma once
// What a user command on the user-interface thread does around an operation
// that exchanges frames: it never waits for the device lock (a worker that
// holds it may be waiting for this thread to show its message box), so it
// only tries to take it and refuses the command while another operation
// runs; and it shows the wait cursor while the operation works.
#include <mutex>

#include "link/device_lock.h"
#include "platform/user_interface.h"

namespace corvane::security {

inline constexpr char kOperationInProgressText[] =
    "Another operation is in progress. Please wait until it has finished.";
inline constexpr char kInformationCaption[] = "Information";
inline constexpr char kAttentionCaption[] = "Attention!";
inline constexpr char kOperationInProgressCaption[] = "Attention!";

// The lock, owned, or not owned after the refusal box.
std::unique_lock<link::DeviceLock> tryStartUserCommand(link::DeviceLock& lock, UserInterface& ui);

// Shows the wait cursor for as long as it lives.
class BusyCursor {
 public:
  explicit BusyCursor(UserInterface& ui) : ui_(ui) { ui_.setBusyCursor(true); }
  ~BusyCursor() { ui_.setBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  UserInterface& ui_;
};

}  // namespace corvane::security
