// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/device_core.h"

namespace corvane::ui {

DeviceCore::DeviceCore(app::Session& s)
    : session(s),
      stack(s),
      vendors(stack.vendors),
      database(stack.database),
      layer(stack.layer),
      discovery(stack.discovery),
      worker(stack.worker) {
  shared.autoScan = session.preferences().autoScan;
}

}  // namespace corvane::ui
