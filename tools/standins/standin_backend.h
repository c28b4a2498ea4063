// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cards the stand-ins work on: the machine's, or the simulated network
// named in CORVANE_SIMULATE (which the GUI exports with --simulate), rebuilt
// in the tool's own process.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/version_text.h"
#include "link/capture_setup.h"
#include "platform/clock.h"
#include "qos/standin_text.h"
#include "sim/scenario.h"

namespace corvane::qos {

// "--version" as the only argument: prints the version and returns true.
inline bool printedVersion(int argc, char** argv, const char* program) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
  std::fputs(app::versionText(program).c_str(), stdout);
  return true;
}

// The machine's cards through the capture helper, or the simulated network.
// Nothing, with a message on standard error, when the scenario is unknown.
// Capabilities the tool started with are gone when this returns, unless it
// captures in process.
inline std::unique_ptr<link::CaptureBackend> standinBackend(Clock& clock, const char* program) {
  const char* scenario = std::getenv(kSimulateVariable);
  if (scenario && *scenario) {
    link::dropCapabilities(program);
    return sim::makeSimulatedBackend(scenario, clock);
  }
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  link::CaptureSetup setup = link::setUpCapture(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : program);
  if (!setup.keepCapabilities) link::dropCapabilities(program);
  return std::move(setup.backend);
}

}  // namespace corvane::qos
