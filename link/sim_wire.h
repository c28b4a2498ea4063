// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An in-process Ethernet: named interfaces, each a segment on which every
// open handle sees the frames the other handles send (never its own), as
// libpcap handles on one Linux interface do; and
// on which simulated stations (WireStation) listen and answer after a delay
// measured on the injected clock. Tests, the demo network and the fault
// tests all run on it. Thread-safe.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/capture_backend.h"
#include "platform/clock.h"

namespace corvane::link {

// Puts a frame on the segment, seen by every handle after delayMs.
using ReplyFn = std::function<void(std::vector<std::uint8_t> frame, unsigned delayMs)>;

// Something on the far side of a card's cable: sees every frame a handle
// sends on its interface and may answer.
class WireStation {
 public:
  virtual ~WireStation() = default;
  virtual void onFrame(const std::uint8_t* frame, std::size_t length, const ReplyFn& reply) = 0;
};

// Not final: a scenario may derive from it to own the stations it attaches.
class SimWire : public CaptureBackend {
 public:
  explicit SimWire(Clock& clock);
  ~SimWire() override;

  // Adds an interface; the library description may be empty.
  void addInterface(const std::string& name, const Mac& mac, const std::string& description = {});
  // Unplugs an interface: it is no longer listed, and its open handles fail
  // (dispatch -1, send false) as libpcap's do when their interface is gone.
  // Added again under the same name, it is another interface with a new index.
  void removeInterface(const std::string& name);
  // The interface's open handles fail from now on; it stays listed as it was.
  void failHandles(const std::string& name);
  void attach(const std::string& interface, std::shared_ptr<WireStation> station);
  void detachAll(const std::string& interface);
  // A frame from the medium side (not seen by the stations).
  void inject(const std::string& interface, std::vector<std::uint8_t> frame, unsigned delayMs = 0);

  // Fault switches for tests.
  void setListingFails(bool fails);
  void setOpenFailure(const std::string& interface, bool permissionDenied);
  // Whether handles see what other handles send on the interface (the echo).
  // Off, a sent frame reaches only the stations, as with a driver that does
  // not loop sent frames back to captures.
  void setOwnFramesSeen(const std::string& interface, bool seen);

  // Every frame that handles sent on the interface, in order.
  std::vector<std::vector<std::uint8_t>> sentFrames(const std::string& interface) const;
  void clearSentFrames(const std::string& interface);
  int openHandleCount(const std::string& interface) const;

  // CaptureBackend
  bool listDevices(std::vector<CaptureDevice>& devices, std::string& error) override;
  bool queryMac(const std::string& name, Mac& mac) override;
  std::unique_ptr<RawHandle> open(const std::string& name, const OpenParams& params,
                                  OpenError& error) override;
  // On the wire's own clock (the one it was made with, whatever clock is passed).
  FrameWait waitForFrames(std::span<RawHandle* const> handles, Clock& clock, std::uint64_t deadlineMs) override;

  Clock& clock() { return clock_; }

 private:
  class Handle;
  struct Pending {
    std::uint64_t deliverAt;
    std::vector<std::uint8_t> frame;
  };
  struct Interface {
    std::string name;
    std::string description;
    Mac mac{};
    unsigned index = 0;
    bool openFails = false;
    bool permissionDenied = false;
    bool ownFramesSeen = true;
    std::vector<Handle*> handles;
    std::vector<std::shared_ptr<WireStation>> stations;
    std::vector<std::vector<std::uint8_t>> sent;
  };

  // Caller holds mutex_; nullptr for an unknown name.
  Interface* findInterface(const std::string& name);
  const Interface* findInterface(const std::string& name) const;
  void deliver(const std::string& interface, const Handle* except, const std::vector<std::uint8_t>& frame,
               unsigned delayMs);
  void handleSent(Handle* from, const std::uint8_t* bytes, std::size_t length);
  void handleClosed(Handle* handle);
  int takeFrames(Handle* handle, int maxFrames, const FrameSink& sink);

  Clock& clock_;
  mutable std::mutex mutex_;  // guards interfaces_, the handles' queues and listingFails_
  std::condition_variable delivered_;  // a frame was queued on some handle
  std::vector<Interface> interfaces_;
  bool listingFails_ = false;
  unsigned nextIndex_ = 1;
};

}  // namespace corvane::link
