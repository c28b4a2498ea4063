// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the capture helper lets through, both ways: the two management
// EtherTypes and ARP (the QoS page looks up addresses with it), and on the
// way out only frames that the card itself sends.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/mac.h"

namespace corvane::link {

inline constexpr std::uint16_t kEtherTypeArp = 0x0806;

// A frame the helper may hand to the program: long enough for an Ethernet
// header and of an allowed EtherType.
bool captureAllowed(std::span<const std::uint8_t> frame);

enum class SendVerdict { Allowed, TooShort, TooLong, WrongEtherType, WrongSource };
// A frame the helper may send for the card whose address is cardMac: of an
// allowed EtherType with the card's address as its source (for ARP also as
// the sender's hardware address), at most an Ethernet frame long.
SendVerdict sendVerdict(std::span<const std::uint8_t> frame, const Mac& cardMac);
const char* sendVerdictText(SendVerdict verdict);

}  // namespace corvane::link
