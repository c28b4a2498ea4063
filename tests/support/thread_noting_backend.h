// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A capture backend that notes which thread sends every frame and which
// thread makes every receive (dispatch) and every wait, and passes all of it
// to the backend it wraps. The handles it opens wrap the inner backend's;
// its waits hand the inner handles on. Thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/capture_backend.h"

namespace corvane::test {

enum class FrameCall { Send, Receive, Wait };

struct NotedCall {
  FrameCall call;
  std::thread::id thread;
  std::string interface;  // empty for a wait
  // A sent frame's EtherType and the 16-bit word after the AV header's
  // version byte (the message type, low byte first), for the report.
  std::uint16_t etherType = 0;
  std::uint16_t messageType = 0;
};

class ThreadNotingBackend final : public link::CaptureBackend {
 public:
  explicit ThreadNotingBackend(std::unique_ptr<link::CaptureBackend> inner) : inner_(std::move(inner)) {}

  link::CaptureBackend& inner() { return *inner_; }

  // Every call noted since the start or the last clear(), in order.
  std::vector<NotedCall> calls() const {
    std::lock_guard hold(mutex_);
    return calls_;
  }
  std::vector<NotedCall> callsOn(std::thread::id thread) const {
    std::vector<NotedCall> out;
    for (const NotedCall& c : calls())
      if (c.thread == thread) out.push_back(c);
    return out;
  }
  void clear() {
    std::lock_guard hold(mutex_);
    calls_.clear();
  }

  // "send eth0 88e1/a000, receive eth0 ×2, wait" for the failure messages:
  // runs of the same call once with their count, the first `shown` runs.
  static std::string describe(const std::vector<NotedCall>& calls, int shown = 40) {
    std::ostringstream out;
    std::string previous;
    int repeats = 0;
    int runs = 0;
    const auto flush = [&] {
      if (repeats == 0 || ++runs > shown) return;
      if (out.tellp() > 0) out << ", ";
      out << previous;
      if (repeats > 1) out << " ×" << repeats;
    };
    for (const NotedCall& c : calls) {
      std::ostringstream one;
      switch (c.call) {
        case FrameCall::Send:
          one << "send " << c.interface << " " << std::hex << c.etherType << "/" << c.messageType;
          break;
        case FrameCall::Receive:
          one << "receive " << c.interface;
          break;
        case FrameCall::Wait:
          one << "wait";
          break;
      }
      if (one.str() == previous) {
        ++repeats;
        continue;
      }
      flush();
      previous = one.str();
      repeats = 1;
    }
    flush();
    if (runs > shown) out << ", ... (" << calls.size() << " calls)";
    return out.str();
  }

  bool listDevices(std::vector<link::CaptureDevice>& devices, std::string& error) override {
    return inner_->listDevices(devices, error);
  }
  bool queryMac(const std::string& name, Mac& mac) override { return inner_->queryMac(name, mac); }
  std::unique_ptr<link::RawHandle> open(const std::string& name, const link::OpenParams& params,
                                        link::OpenError& error) override {
    auto handle = inner_->open(name, params, error);
    if (!handle) return nullptr;
    return std::make_unique<Handle>(*this, name, std::move(handle));
  }
  link::FrameWait waitForFrames(std::span<link::RawHandle* const> handles, Clock& clock,
                                std::uint64_t deadlineMs) override {
    note({FrameCall::Wait, std::this_thread::get_id(), {}});
    std::vector<link::RawHandle*> inner;
    inner.reserve(handles.size());
    for (link::RawHandle* h : handles) {
      auto* ours = dynamic_cast<Handle*>(h);
      inner.push_back(ours ? ours->inner.get() : h);
    }
    return inner_->waitForFrames(inner, clock, deadlineMs);
  }

 private:
  class Handle final : public link::RawHandle {
   public:
    Handle(ThreadNotingBackend& backend, std::string interface, std::unique_ptr<link::RawHandle> wrapped)
        : inner(std::move(wrapped)), backend_(backend), interface_(std::move(interface)) {}
    bool setFilter(std::span<const link::FilterInstruction> program, std::string& error) override {
      return inner->setFilter(program, error);
    }
    bool send(const std::uint8_t* bytes, std::size_t length) override {
      NotedCall call{FrameCall::Send, std::this_thread::get_id(), interface_};
      if (length >= 14) call.etherType = static_cast<std::uint16_t>(bytes[12] << 8 | bytes[13]);
      if (length >= 17) call.messageType = static_cast<std::uint16_t>(bytes[15] | bytes[16] << 8);
      backend_.note(std::move(call));
      return inner->send(bytes, length);
    }
    int dispatch(int maxFrames, const link::FrameSink& sink) override {
      backend_.note({FrameCall::Receive, std::this_thread::get_id(), interface_});
      return inner->dispatch(maxFrames, sink);
    }
    std::string lastError() const override { return inner->lastError(); }
    int selectableFd() const override { return inner->selectableFd(); }

    const std::unique_ptr<link::RawHandle> inner;

   private:
    ThreadNotingBackend& backend_;
    std::string interface_;
  };

  void note(NotedCall call) {
    std::lock_guard hold(mutex_);
    calls_.push_back(std::move(call));
  }

  std::unique_ptr<link::CaptureBackend> inner_;
  mutable std::mutex mutex_;  // guards calls_
  std::vector<NotedCall> calls_;
};

}  // namespace corvane::test
