// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostile/flood.h"

#include <chrono>

#include "link/pcap_backend.h"
#include "support/netns.h"

namespace corvane::test::hostile {

namespace {

// About two frames a millisecond: far more than the program's own traffic.
constexpr int kFramesPerBurst = 2;
// The sleep lasts at least this long and send time adds to it, so 2 frames per gap means at most
// 2000 a second.
constexpr auto kBurstGap = std::chrono::milliseconds(1);

}  // namespace

Flood::Flood(std::string netns, std::string interface, std::uint32_t seed, const Segment& segment)
    : netns_(std::move(netns)), interface_(std::move(interface)), frames_(seed, segment) {}

// Destroying a std::thread that is still joinable would terminate the process, so the join happens
// here at the latest.
Flood::~Flood() { stop(); }

bool Flood::start(std::string& error) {
  thread_ = std::thread([this] { run(); });
  while (state_.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (state_.load() > 0) return true;
  // Joined here because the thread has already left run() after a failure, which also leaves
  // nothing for stop() to join.
  thread_.join();
  error = error_;
  return false;
}

// The counters are plain fields written by the sending thread, so they are read only after the
// join. A second call skips the join and returns the same figures.
FloodFigures Flood::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  figures_.byRecipe = frames_.sentByRecipe();
  return figures_;
}

// The handle belongs to the namespace this thread entered when it opened it.
void Flood::run() {
  EnterNamespace inside(netns_);
  link::PcapBackend backend;
  link::OpenError openError;
  auto handle = inside.ok() ? backend.open(interface_, link::OpenParams{}, openError) : nullptr;
  if (!handle) {
    error_ = inside.ok() ? openError.text : "cannot enter " + netns_;
    state_ = -1;
    return;
  }
  state_ = 1;
  while (!stop_) {
    for (int i = 0; i < kFramesPerBurst; ++i) {
      const Bytes frame = frames_.next();
      if (handle->send(frame.data(), frame.size())) ++figures_.sent;
      else ++figures_.refused;
    }
    std::this_thread::sleep_for(kBurstGap);
  }
}

}  // namespace corvane::test::hostile
