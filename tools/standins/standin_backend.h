#pragma once
// The cards the stand-ins work on: the machine's, or the simulated network
// named in CORVANE_SIMULATE (which the GUI exports with --simulate), rebuilt
// in the tool's own process.
#include <cstdlib>
#include <memory>

#include "link/pcap_backend.h"
#include "platform/clock.h"
#include "qos/standin_text.h"
#include "sim/scenario.h"

namespace corvane::qos {

// Nothing, with a message on standard error, when the scenario is unknown.
inline std::unique_ptr<link::CaptureBackend> standinBackend(Clock& clock) {
  const char* scenario = std::getenv(kSimulateVariable);
  if (!scenario || !*scenario) return std::make_unique<link::PcapBackend>();
  return sim::makeSimulatedBackend(scenario, clock);
}

}  // namespace corvane::qos
