// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Address-resolution frames as a host on the wire sends them, for the tests
// of the QoS page's MAC column.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/mac.h"
#include "qos/address_resolution.h"

namespace corvane::test {

// A reply from `from` (who has `sender`) to `to`, 42 bytes as a host's stack
// writes it; the length bytes can be spoiled.
inline std::vector<std::uint8_t> arpReply(const Mac& to, const Mac& from, const qos::Ipv4Address& sender,
                                          std::uint8_t hardwareLength = qos::kArpMacLength,
                                          std::uint8_t protocolLength = qos::kArpIpv4Length) {
  std::vector<std::uint8_t> f(to.begin(), to.end());
  f.insert(f.end(), from.begin(), from.end());
  const std::uint8_t head[] = {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, hardwareLength, protocolLength, 0x00, 0x02};
  f.insert(f.end(), std::begin(head), std::end(head));
  f.insert(f.end(), from.begin(), from.end());
  f.insert(f.end(), sender.begin(), sender.end());
  f.insert(f.end(), to.begin(), to.end());
  f.insert(f.end(), 4, 0);
  return f;
}

// The address a request asks for, when the frame is an ARP request.
inline bool isArpRequestFor(std::span<const std::uint8_t> frame, const qos::Ipv4Address& address) {
  using namespace qos::arp_offset;
  if (frame.size() < kPadding || frame[kEtherType] != 0x08 || frame[kEtherType + 1] != 0x06 ||
      frame[kOperation + 1] != qos::kArpRequest)
    return false;
  for (std::size_t i = 0; i < address.size(); ++i)
    if (frame[kTargetIp + i] != address[i]) return false;
  return true;
}

// The asker's hardware address.
inline Mac arpAsker(std::span<const std::uint8_t> frame) { return macFromBytes(frame.data() + qos::arp_offset::kSource); }

}  // namespace corvane::test
