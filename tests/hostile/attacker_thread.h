// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A thread in an attacker's namespace with its own libpcap handle on the
// attacker's interface; it calls its step with the handle and a step count
// until stopped. start() returns false when the handle could not be opened.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "link/pcap_backend.h"
#include "support/netns.h"

namespace corvane::test {

class AttackerThread {
 public:
  using Step = std::function<void(link::RawHandle& handle, long n)>;
  AttackerThread(std::string netns, std::string interface, Step step)
      : netns_(std::move(netns)), interface_(std::move(interface)), step_(std::move(step)) {}
  ~AttackerThread() { stop(); }
  AttackerThread(const AttackerThread&) = delete;
  AttackerThread& operator=(const AttackerThread&) = delete;

  bool start() {
    thread_ = std::thread([this] { run(); });
    while (state_.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return state_.load() > 0;
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    EnterNamespace inside(netns_);
    link::PcapBackend backend;
    link::OpenError error;
    auto handle = inside.ok() ? backend.open(interface_, link::OpenParams{}, error) : nullptr;
    state_ = handle ? 1 : -1;
    for (long n = 0; handle && !stop_; ++n) step_(*handle, n);
  }

  std::string netns_, interface_;
  Step step_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> state_{0};
};

}  // namespace corvane::test
