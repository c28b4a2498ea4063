// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The home-av network with a chosen number of cards (its local adapter on
// card 0, the others with nothing cabled), and what the floors need to know
// about a scenario.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "sim/scenario.h"

namespace corvane::bench {

inline constexpr char kHomeAv[] = "home-av";

// The scenario file of home-av with `cards` cards.
std::string homeAvWithCards(int cards);
// nullptr, with the reason in `error`, when the text is refused.
std::unique_ptr<sim::SimulatedNetwork> simulatedNetwork(const std::string& scenarioJson, Clock& clock,
                                                        std::string& error);

// What a scan of the scenario must go through.
struct ScanShape {
  int cards = 1;
  std::size_t stations = 0;             // remote AV stations on the local adapter's network
  std::size_t parameterBlockBytes = 0;  // what the key read fetches from the local adapter
};

// Card 0's local adapter must be an AV one.
ScanShape shapeOf(const sim::Scenario& scenario);

}  // namespace corvane::bench
