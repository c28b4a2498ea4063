#pragma once
// The machine's own Ethernet interfaces through libpcap. Listing, MAC queries
// and opening all happen in the calling thread's network namespace (no sysfs
// lookups, whose view belongs to whoever mounted /sys), so a thread that has
// entered a namespace sees that namespace's interfaces.
#include "link/capture_backend.h"

namespace corvane::link {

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
