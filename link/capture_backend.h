#pragma once
// The packet-capture library as the link layer sees it. Two implementations:
// libpcap on the machine's interfaces (pcap_backend.h) and an in-process
// simulated wire (sim_wire.h).
//
// A RawHandle behaves like one pcap handle: it sees every frame on its
// interface that passes its filter, including frames sent by other handles
// of the same process on that interface, but never the frames it sent itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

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
};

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
};

}  // namespace corvane::link
