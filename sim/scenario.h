// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Simulated powerline networks: named scenarios and the same read from a
// JSON file (docs/simulator.md describes the format and lists the named
// ones with their devices and passwords). A scenario owns its medium and
// adapters and says which adapter is cabled to which network card.
#include <memory>
#include <string>
#include <vector>

#include "link/capture_backend.h"
#include "link/sim_wire.h"
#include "platform/clock.h"
#include "sim/av_device.h"
#include "sim/medium.h"

namespace corvane::sim {

struct SimCard {
  std::string interface;                          // "sim0"
  Mac mac{};                                      // the card's own, locally administered address
  std::string description;                        // the capture library's description text
  std::shared_ptr<PowerlineDevice> localDevice;   // the adapter cabled to it; may be none
};

// What a scenario says about an adapter beyond the device itself.
struct SimDeviceInfo {
  Mac mac{};
  DeviceFamily family = DeviceFamily::Av;
  std::string password;  // the device password printed on it
  std::string network;   // the network name it starts on; empty when a key was given
  int card = -1;         // the card it is cabled to; -1 for a remote station
};

class Scenario {
 public:
  explicit Scenario(std::string name, unsigned latencyMs = 1);
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  const std::string& name() const { return name_; }
  Medium& medium() { return *medium_; }
  const std::vector<SimCard>& cards() const { return cards_; }
  const std::vector<SimDeviceInfo>& deviceInfo() const { return info_; }
  std::shared_ptr<PowerlineDevice> device(const Mac& mac) const { return medium_->find(mac); }
  std::shared_ptr<AvDevice> avDevice(const Mac& mac) const;

  // Returns the card's index.
  int addCard(SimCard card);
  // Puts the adapter on the medium; info.card >= 0 cables it to that card.
  void addDevice(std::shared_ptr<PowerlineDevice> device, const SimDeviceInfo& info);

 private:
  std::string name_;
  std::unique_ptr<Medium> medium_;  // its own address, which the adapters keep
  std::vector<SimCard> cards_;
  std::vector<SimDeviceInfo> info_;
};

// "home-av", "private-av", "turbo", "hp1", "two-cards".
std::vector<std::string> scenarioNames();
// A named scenario in the file format; empty when the name is unknown.
std::string scenarioJson(const std::string& name);
// Nothing, with a message in `error`, when the text is not a sound scenario.
std::unique_ptr<Scenario> parseScenario(const std::string& jsonText, const std::string& name, Clock& clock,
                                        std::string& error);
// A scenario file of many devices is a few KiB; anything past this is not one.
inline constexpr std::size_t kScenarioFileReadLimit = 1u << 20;
// A name of scenarioNames(), or else the path of a JSON file (a regular file of at most the limit).
std::unique_ptr<Scenario> loadScenario(const std::string& nameOrFile, Clock& clock, std::string& error);

// Card interface defaults: "sim<N>", 02:43:56:53:00:<N+1>, and a description
// in the capture library's style.
std::string simCardInterface(int index);
Mac simCardMac(int index);
std::string simCardDescription(int index);

// A scenario on the in-process wire: one interface per card, each local
// adapter listening on its card's interface.
class SimulatedNetwork final : public link::CaptureBackend {
 public:
  SimulatedNetwork(std::unique_ptr<Scenario> scenario, Clock& clock);

  Scenario& scenario() { return *scenario_; }
  link::SimWire& wire() { return wire_; }

  bool listDevices(std::vector<link::CaptureDevice>& devices, std::string& error) override;
  bool queryMac(const std::string& name, Mac& mac) override;
  std::unique_ptr<link::RawHandle> open(const std::string& name, const link::OpenParams& params,
                                        link::OpenError& error) override;
  link::FrameWait waitForFrames(std::span<link::RawHandle* const> handles, Clock& clock,
                                std::uint64_t deadlineMs) override {
    return wire_.waitForFrames(handles, clock, deadlineMs);
  }

 private:
  std::unique_ptr<Scenario> scenario_;  // declared first: outlives the wire's stations
  link::SimWire wire_;
};

std::unique_ptr<SimulatedNetwork> makeSimulatedNetwork(const std::string& nameOrFile, Clock& clock,
                                                       std::string& error);
// The --simulate hook of the GUI and the command line. Nothing, with a
// message on standard error, when the scenario is unknown or unsound.
std::unique_ptr<link::CaptureBackend> makeSimulatedBackend(const std::string& scenarioOrFile, Clock& clock);

}  // namespace corvane::sim
