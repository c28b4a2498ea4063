// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/scenarios.h"

#include <nlohmann/json.hpp>

namespace corvane::bench {

// Makes a variant of the built-in scenario as JSON text, turns such text into a running simulated
// network, and reads from a scenario the sizes that the time formulas take. The card list is
// replaced by empty objects, one per card, while the rest of the scenario stays as it was.
std::string homeAvWithCards(int cards) {
  nlohmann::json root = nlohmann::json::parse(sim::scenarioJson(kHomeAv));
  root["cards"] = nlohmann::json::array();
  for (int i = 0; i < cards; ++i) root["cards"].push_back(nlohmann::json::object());
  return root.dump();
}

std::unique_ptr<sim::SimulatedNetwork> simulatedNetwork(const std::string& scenarioJson, Clock& clock,
                                                        std::string& error) {
  auto scenario = sim::parseScenario(scenarioJson, kHomeAv, clock, error);
  if (!scenario) return nullptr;
  return std::make_unique<sim::SimulatedNetwork>(std::move(scenario), clock);
}

ScanShape shapeOf(const sim::Scenario& scenario) {
  ScanShape shape;
  shape.cards = static_cast<int>(scenario.cards().size());
  Mac local{};
  // The local adapter's address is found first because its parameter block is looked up by it
  // below. A negative card marks a device that isn't plugged into one of the cards.
  for (const sim::SimDeviceInfo& info : scenario.deviceInfo())
    if (info.card == 0) local = info.mac;
  for (const sim::SimDeviceInfo& info : scenario.deviceInfo())
    if (info.card < 0 && info.family == sim::DeviceFamily::Av) ++shape.stations;
  if (auto device = scenario.avDevice(local)) shape.parameterBlockBytes = device->parameterBlock().size();
  return shape;
}

}  // namespace corvane::bench
