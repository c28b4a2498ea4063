// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scan_timer.h"

namespace corvane::ui {

void runScanTicksOnWorker(discovery::Discovery& discovery, app::DeviceWorker& worker,
                          std::function<void(bool running, unsigned intervalMs)> timerChanged) {
  worker.setTicker([&discovery] { discovery.scanTimerTick(); });
  discovery.services.timerChanged = [&worker, timerChanged = std::move(timerChanged)](bool running,
                                                                                    unsigned intervalMs) {
    worker.setTicking(running, intervalMs);
    if (timerChanged) timerChanged(running, intervalMs);
  };
}

}  // namespace corvane::ui
