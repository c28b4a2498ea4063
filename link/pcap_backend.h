// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine's own Ethernet interfaces through libpcap. Listing, MAC queries
// and opening all happen in the calling thread's network namespace (no sysfs
// lookups, whose view belongs to whoever mounted /sys), so a thread that has
// entered a namespace sees that namespace's interfaces.
#include <optional>
#include <string>

#include "link/capture_backend.h"

struct pcap;

namespace corvane::link {

// The interface's MAC address when it is an Ethernet interface; nothing for
// any other kind (loopback, tunnels) or an unknown name.
std::optional<Mac> ethernetAddress(const std::string& name);
// A capture-library handle made and activated as open() makes it, in
// non-blocking mode whatever params say; nullptr with the reason in error.
// The caller closes it with pcap_close. Shared with the capture helper.
pcap* activateCapture(const std::string& name, const OpenParams& params, OpenError& error);

class PcapBackend final : public CaptureBackend {
 public:
  bool listDevices(std::vector<CaptureDevice>& devices, std::string& error) override;
  bool queryMac(const std::string& name, Mac& mac) override;
  std::unique_ptr<RawHandle> open(const std::string& name, const OpenParams& params,
                                  OpenError& error) override;
  FrameWait waitForFrames(std::span<RawHandle* const> handles, Clock& clock, std::uint64_t deadlineMs) override {
    return waitOnSelectable(handles, clock, deadlineMs);
  }
};

}  // namespace corvane::link
