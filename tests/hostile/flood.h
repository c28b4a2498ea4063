// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A second sender on the segment: a thread that opens its own libpcap handle
// on an interface inside a network namespace and sends HostileFrames until
// stopped.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "hostile/hostile_frames.h"

namespace corvane::test::hostile {

struct FloodFigures {
  long sent = 0;         // frames the library took for sending
  long refused = 0;      // sends that failed (a full queue), not counted in sent
  std::map<std::string, long> byRecipe;
};

class Flood {
 public:
  Flood(std::string netns, std::string interface, std::uint32_t seed, const Segment& segment);
  ~Flood();
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;

  // Starts sending; false (with the reason) when the handle did not open.
  bool start(std::string& error);
  // Stops and returns what was sent.
  FloodFigures stop();

 private:
  void run();

  std::string netns_, interface_;
  HostileFrames frames_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> state_{0};  // 0 opening, 1 sending, -1 failed
  std::string error_;
  FloodFigures figures_;
};

}  // namespace corvane::test::hostile
