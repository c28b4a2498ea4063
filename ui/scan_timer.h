// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan engine's timer runs on the device worker: the engine's ticks are
// the worker's periodic task, and the engine starting or stopping its timer
// turns the worker's ticking on or off at the engine's interval. The
// interface thread has no part in it. No Qt.
#include <functional>

#include "app/device_worker.h"
#include "discovery/discovery.h"

namespace corvane::ui {

// Wires the engine to the worker once. `timerChanged`, when set, also hears
// of every start and stop (on the worker).
void runScanTicksOnWorker(discovery::Discovery& discovery, app::DeviceWorker& worker,
                          std::function<void(bool running, unsigned intervalMs)> timerChanged = {});

}  // namespace corvane::ui
