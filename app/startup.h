// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start-up, in order: folders, preferences and the automatic
// scanning they ask for, the single-copy check, the capture backend (real
// cards or a simulated network), the capture-permission advice, then the
// main window until it closes. No Qt: the window is run by the caller.
#include <functional>

#include "app/session.h"

namespace corvane::app {

using WindowRunner = std::function<void(Session& session)>;

// Returns the exit code: 0 when the window closed and when another copy was
// already running; 1 for an unknown scenario.
int runStartup(Session& session, const WindowRunner& runWindow);

}  // namespace corvane::app
