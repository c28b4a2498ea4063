// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a user command on the user-interface thread does around an operation
// that exchanges frames: it never waits for the device lock (a worker that
// holds it may be waiting for this thread to show its message box), so it
// only tries to take it and refuses the command while another operation
// runs; and it shows the wait cursor while the operation works.
#include "platform/captions.h"
#include "platform/translatable.h"
#include <mutex>
#include <string>

#include "app/device_worker.h"
#include "link/device_lock.h"
#include "platform/user_interface.h"

namespace corvane::security {


// The lock, owned, or not owned after the busy box.
using link::tryStartUserCommand;


using corvane::BusyCursor;

// A long operation on the device worker names its step and stops at its safe
// points when the user cancelled; without a control (the command line) it
// names nothing and always runs to its end.
inline void tellStep(app::OperationControl* control, std::string step) {
  if (control) control->setStep(std::move(step));
}
inline bool cancelRequested(const app::OperationControl* control) {
  return control && control->cancelRequested();
}

}  // namespace corvane::security
