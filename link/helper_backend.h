// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine's Ethernet interfaces through the capture helper
// (corvane-capture), for a program that may not capture itself. The helper
// runs as a child process over a socket pair and holds the pcap handles;
// each RawHandle here names one of them. A handle behaves as a PcapBackend
// handle does, except that the helper lets through only the HomePlug
// management EtherTypes and ARP, and only sends frames from the card's own
// address.
//
// Thread-safe: one mutex guards the socket and the frame queues.
#include <memory>
#include <string>
#include <sys/types.h>

#include "link/capture_backend.h"

namespace corvane::link {

struct HelperStartError {
  bool permissionDenied = false;  // this user may not run the helper
  bool missing = false;           // there is no helper at that path
  std::string text;
};

class HelperBackend final : public CaptureBackend {
 public:
  // Starts the helper found at helperPath (no shell, an empty environment);
  // nullptr with the reason when it could not be started.
  static std::unique_ptr<HelperBackend> start(const std::string& helperPath, HelperStartError& error);
  ~HelperBackend() override;  // closes the socket and waits for the helper to end

  bool listDevices(std::vector<CaptureDevice>& devices, std::string& error) override;
  bool queryMac(const std::string& name, Mac& mac) override;
  std::unique_ptr<RawHandle> open(const std::string& name, const OpenParams& params, OpenError& error) override;
  // Frames that came over the socket wait in the handles' queues, where
  // poll() cannot see them: those count first, then the socket is polled.
  FrameWait waitForFrames(std::span<RawHandle* const> handles, Clock& clock, std::uint64_t deadlineMs) override;

  pid_t helperPid() const;
  struct Connection;

 private:
  explicit HelperBackend(std::shared_ptr<Connection> connection);
  std::shared_ptr<Connection> connection_;
};

}  // namespace corvane::link
