// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The packet-capture library as the link layer sees it. Two implementations:
// libpcap on the machine's interfaces (pcap_backend.h) and an in-process
// simulated wire (sim_wire.h).
//
// A RawHandle behaves like one pcap handle: it sees every frame on its
// interface that passes its filter, including frames sent by other handles
// of the same process on that interface, but never the frames it sent itself.
//
// Waiting for frames: CaptureBackend::waitForFrames blocks until a frame
// waits on one of a set of handles or a deadline passes. Handles that have a
// selectable file descriptor (libpcap's, a helper process's socket) share the
// poll() implementation, waitOnSelectable.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/mac.h"

namespace corvane::link {

// One classic BPF instruction.
struct FilterInstruction {
  std::uint16_t code;
  std::uint8_t jt;
  std::uint8_t jf;
  std::uint32_t k;
};

struct CaptureDevice {
  std::string name;         // the name that open() takes ("eth1")
  std::string description;  // the library's description text, may be empty
  // The system's index of the interface (0 when unknown). A name that comes
  // back with another index is another interface: its old handles are stale.
  unsigned interfaceIndex = 0;
};

// Longer than any Ethernet frame. The kernel's capture ring holds its buffer
// (2 MB) divided by this: 65,536 left room for 32 frames, which a burst of
// traffic overflows, dropping the answers behind it.
inline constexpr int kDefaultSnapLength = 2048;

struct OpenParams {
  int snapLength = kDefaultSnapLength;
  bool promiscuous = true;
  int timeoutMs = 1;
  bool immediate = true;
  bool nonBlocking = true;
};

struct OpenError {
  bool permissionDenied = false;  // raw capture not permitted for this user
  std::string text;
  std::string warning;  // set on success too: the library opened the device with a warning
};

using FrameSink = std::function<void(const std::uint8_t* bytes, std::size_t length)>;

class RawHandle {
 public:
  virtual ~RawHandle() = default;
  virtual bool setFilter(std::span<const FilterInstruction> program, std::string& error) = 0;
  virtual bool send(const std::uint8_t* bytes, std::size_t length) = 0;
  // Hands up to maxFrames waiting frames to the sink and returns how many.
  // A non-blocking handle returns 0 at once when none waits; a blocking one
  // waits up to its read time-out. -1 on error.
  virtual int dispatch(int maxFrames, const FrameSink& sink) = 0;
  virtual std::string lastError() const = 0;
  // A descriptor that poll() reports readable while frames wait to be
  // dispatched; -1 when the handle has none (its backend then overrides
  // CaptureBackend::waitForFrames).
  virtual int selectableFd() const = 0;
};

enum class FrameWait {
  Ready,           // a frame waits on at least one of the handles
  DeadlinePassed,  // the clock reached the deadline and nothing waits
  Failed,          // a handle's descriptor reported an error, nothing waits
};

// Blocks in poll() on the handles' selectable descriptors until one is
// readable or clock.nowMs() reaches deadlineMs. On a clock that jumps the
// clock is moved on by the time poll() waited.
FrameWait waitOnSelectable(std::span<RawHandle* const> handles, Clock& clock, std::uint64_t deadlineMs);

class CaptureBackend {
 public:
  virtual ~CaptureBackend() = default;
  // The Ethernet capture devices in the library's order (no loopback, no
  // "any"). False when the listing itself failed.
  virtual bool listDevices(std::vector<CaptureDevice>& devices, std::string& error) = 0;
  // The interface's current MAC address; false leaves mac untouched.
  virtual bool queryMac(const std::string& name, Mac& mac) = 0;
  virtual std::unique_ptr<RawHandle> open(const std::string& name, const OpenParams& params,
                                          OpenError& error) = 0;

  // The one way the program waits for frames. Blocks until a frame waits on
  // at least one of the handles (all opened by this backend) or until
  // clock.nowMs() reaches deadlineMs, and returns at once when either holds
  // already: a deadline in the past still reports frames already waiting.
  // It takes no frame: the caller dispatches and, when what came is not what
  // it waits for, waits again with the same deadline. Ready promises only
  // that a dispatch is worth trying (a descriptor may wake spuriously), so
  // callers loop until their deadline. A frame that another thread sends on
  // the interface wakes the wait.
  //
  // Over real interfaces the wait is real time. The simulated wire keeps the
  // same contract on its own clock; on a clock that jumps (tests) it moves
  // the clock straight to the next frame's delivery time (the simulated
  // device's latency) or to the deadline, whichever comes first, so that a
  // wait returns at the time its frame arrives.
  //
  // Backends whose handles have selectable descriptors implement it with
  // waitOnSelectable; a backend that wraps another forwards it.
  virtual FrameWait waitForFrames(std::span<RawHandle* const> handles, Clock& clock,
                                  std::uint64_t deadlineMs) = 0;
};

}  // namespace corvane::link
