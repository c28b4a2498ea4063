// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A started session in a test's working folder on a simulated network whose
// clock moves only when the test moves it: the preferences file written
// first when given, the network changed by `beforeStart` before any card
// is opened, and the session's backend the network as `wrap` wraps it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/session.h"
#include "platform/clock.h"
#include "platform/user_interface.h"
#include "sim/scenario.h"
#include "store/preferences.h"
#include "support/temp_folder.h"

namespace corvane::test {

// Takes the simulated network and returns the backend the session uses.
using BackendWrap = std::function<std::unique_ptr<link::CaptureBackend>(std::unique_ptr<link::CaptureBackend>)>;

struct SimSession {
  std::unique_ptr<app::Session> session;
  ManualClock* clock = nullptr;
  sim::SimulatedNetwork* network = nullptr;
};

// scenario: a built-in name or JSON text of the scenario file format.
inline SimSession startSimSession(const TempFolder& folder, const std::string& scenario, UserInterface& ui,
                                  const store::Preferences* prefs = nullptr,
                                  const std::function<void(sim::SimulatedNetwork&)>& beforeStart = {},
                                  const BackendWrap& wrap = {}) {
  if (prefs) {
    const auto bytes = store::encodePreferences(*prefs);
    std::ofstream(folder.file(store::kPreferencesFileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  SimSession started;
  auto clock = std::make_unique<ManualClock>();
  started.clock = clock.get();
  std::string nameOrFile = scenario;
  if (scenario.starts_with("{")) {
    nameOrFile = folder.file("scenario.json");
    std::ofstream(nameOrFile) << scenario;
  }
  std::string error;
  auto network = sim::makeSimulatedNetwork(nameOrFile, *clock, error);
  EXPECT_TRUE(network) << error;
  started.network = network.get();
  if (beforeStart && network) beforeStart(*network);

  app::SessionOptions options;
  options.workingFolder = folder.path();
  options.lockPath = folder.file("lock");
  options.backend = std::move(network);
  if (wrap) options.backend = wrap(std::move(options.backend));
  options.clock = std::move(clock);
  started.session = std::make_unique<app::Session>(std::move(options), ui);
  started.session->resolveFolders();
  started.session->loadPreferences();
  EXPECT_TRUE(started.session->connectBackend());
  return started;
}

}  // namespace corvane::test
