// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The address-resolution (ARP) exchange that shows the MAC address of an IP
// rule's host: a broadcast request from the card, and the check of the frame
// captured after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/mac.h"

namespace corvane::qos {

inline constexpr std::size_t kArpFrameLength = 56;  // request and reply buffer

using Ipv4Address = std::array<std::uint8_t, 4>;

// Field offsets in the Ethernet frame.
namespace arp_offset {
inline constexpr std::size_t kDestination = 0;
inline constexpr std::size_t kSource = 6;
inline constexpr std::size_t kEtherType = 12;
inline constexpr std::size_t kHardwareType = 14;
inline constexpr std::size_t kProtocolType = 16;
inline constexpr std::size_t kHardwareLength = 18;
inline constexpr std::size_t kProtocolLength = 19;
inline constexpr std::size_t kOperation = 20;
inline constexpr std::size_t kSenderMac = 22;
inline constexpr std::size_t kSenderIp = 28;
inline constexpr std::size_t kTargetMac = 32;
inline constexpr std::size_t kTargetIp = 38;
inline constexpr std::size_t kPadding = 42;  // zeros up to kArpFrameLength
}  // namespace arp_offset

inline constexpr std::uint16_t kEtherTypeArp = 0x0806;
inline constexpr std::uint16_t kArpHardwareEthernet = 0x0001;
inline constexpr std::uint16_t kArpProtocolIpv4 = 0x0800;
inline constexpr std::uint8_t kArpMacLength = 6;
inline constexpr std::uint8_t kArpIpv4Length = 4;
inline constexpr std::uint16_t kArpRequest = 0x0001;
inline constexpr std::uint16_t kArpReply = 0x0002;

// The card's address out of its MAC text: byte i is parseNumber of the
// characters 3i and 3i + 1 in base 16 (a short text gives zeros).
Mac cardMacFromText(std::string_view macText);

// The four numbers of a well-formed dotted-decimal text; nothing otherwise.
std::optional<Ipv4Address> ipv4FromText(std::string_view text);

// Broadcast "who has target" from the card, sender IPv4 address 0.0.0.0.
std::array<std::uint8_t, kArpFrameLength> buildArpRequest(const Mac& cardMac, const Ipv4Address& target);

// The Ethernet source address of a reply to the card about `target`; nothing
// when the frame is not such a reply (any other destination, type, lengths,
// operation or sender IPv4 address).
std::optional<Mac> arpReplySender(std::span<const std::uint8_t> frame, const Mac& cardMac,
                                  const Ipv4Address& target);

}  // namespace corvane::qos
