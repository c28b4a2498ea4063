// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts that start-up shows, shared with the command line.
#include "platform/captions.h"
#include "platform/translatable.h"
#include <string>
#include <vector>

#include "link/capture_setup.h"

namespace corvane::app {


// "<title> is already running.\nOnly one copy can run at a time."
std::string alreadyRunningText(const std::string& programTitle);

// How to let the program capture raw frames: join the group, or the
// capability of the capture helper, or of the program itself.
std::string captureNotPermittedText(const std::string& programTitle, const link::PermissionAdvice& advice);


// Names the scenarios there are, so the user can pick one.
std::string unknownScenarioText(const std::string& scenario, const std::vector<std::string>& knownScenarios);

// The path of the running program ("corvane" when it cannot be found).
std::string currentProgramPath();

}  // namespace corvane::app
