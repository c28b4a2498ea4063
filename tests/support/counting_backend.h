// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A capture backend that counts the handles opened through it and passes
// everything else to the backend it wraps.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "link/capture_backend.h"

namespace corvane::test {

// Lets a test see how many times capture handles are asked for while another backend does the
// work. Calls go on to inner_ with their arguments unchanged, and open() also raises the counter
// that opens() reads. inner_ is only a reference, so the wrapped backend must outlive this object.
class CountingBackend final : public link::CaptureBackend {
 public:
  explicit CountingBackend(link::CaptureBackend& inner) : inner_(inner) {}

  int opens() const { return opens_.load(); }

  bool listDevices(std::vector<link::CaptureDevice>& devices, std::string& error) override {
    return inner_.listDevices(devices, error);
  }
  bool queryMac(const std::string& name, Mac& mac) override { return inner_.queryMac(name, mac); }
  std::unique_ptr<link::RawHandle> open(const std::string& name, const link::OpenParams& params,
                                        link::OpenError& error) override {
    // Raised before the call goes on, so an open that fails counts too.
    ++opens_;
    return inner_.open(name, params, error);
  }
  link::FrameWait waitForFrames(std::span<link::RawHandle* const> handles, Clock& clock,
                                std::uint64_t deadlineMs) override {
    return inner_.waitForFrames(handles, clock, deadlineMs);
  }

 private:
  link::CaptureBackend& inner_;
  // Atomic, so one thread may read the count while another opens handles.
  std::atomic<int> opens_{0};
};

}  // namespace corvane::test
