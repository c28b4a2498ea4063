// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/capture_rules.h"

#include <algorithm>

#include "link/capture_filter.h"

namespace corvane::link {

namespace {
// Decides which Ethernet frames may pass, from their bytes and the card's address alone, with no
// state kept. Captured frames are judged by length and EtherType; frames to send must also fit the
// size limit and carry the card's own address as source. The small helpers index the frame without
// checking its size, so the length tests have to run before them.
constexpr std::size_t kSourceOffset = 6;
constexpr std::size_t kEtherTypeOffset = 12;
constexpr std::size_t kEthernetHeaderLength = 14;
constexpr std::size_t kMaxEthernetFrame = 1514;      // without the checksum
constexpr std::size_t kArpSenderHardwareOffset = 22;  // header, then 8 bytes of ARP before the sender
constexpr std::size_t kArpMinimumLength = kArpSenderHardwareOffset + 6;

// The type is stored high byte first: 0x88 then 0xE1 gives 0x88E1.
std::uint16_t etherTypeOf(std::span<const std::uint8_t> frame) {
  return static_cast<std::uint16_t>((frame[kEtherTypeOffset] << 8) | frame[kEtherTypeOffset + 1]);
}

bool allowedEtherType(std::uint16_t type) {
  return type == kEtherTypeHomePlug || type == kEtherTypeHomePlugAv || type == kEtherTypeArp;
}

bool sameAddress(std::span<const std::uint8_t> frame, std::size_t offset, const Mac& mac) {
  return std::equal(mac.begin(), mac.end(), frame.begin() + static_cast<std::ptrdiff_t>(offset));
}
}  // namespace

bool captureAllowed(std::span<const std::uint8_t> frame) {
  return frame.size() >= kEthernetHeaderLength && allowedEtherType(etherTypeOf(frame));
}

// The first failing check names the verdict. A frame of 1514 bytes still passes the length test,
// one of 1515 is TooLong.
SendVerdict sendVerdict(std::span<const std::uint8_t> frame, const Mac& cardMac) {
  if (frame.size() < kEthernetHeaderLength) return SendVerdict::TooShort;
  if (frame.size() > kMaxEthernetFrame) return SendVerdict::TooLong;
  const std::uint16_t type = etherTypeOf(frame);
  if (!allowedEtherType(type)) return SendVerdict::WrongEtherType;
  if (!sameAddress(frame, kSourceOffset, cardMac)) return SendVerdict::WrongSource;
  // ARP repeats the sender's address inside its payload, so the Ethernet source alone does not
  // settle who the frame speaks for. Reading that copy needs 22 + 6 = 28 bytes; a 20-byte ARP
  // frame passes the first length test but stops here.
  if (type == kEtherTypeArp) {
    if (frame.size() < kArpMinimumLength) return SendVerdict::TooShort;
    if (!sameAddress(frame, kArpSenderHardwareOffset, cardMac)) return SendVerdict::WrongSource;
  }
  return SendVerdict::Allowed;
}

const char* sendVerdictText(SendVerdict verdict) {
  switch (verdict) {
    case SendVerdict::Allowed: return "allowed";
    case SendVerdict::TooShort: return "the frame is too short";
    case SendVerdict::TooLong: return "the frame is longer than an Ethernet frame";
    case SendVerdict::WrongEtherType: return "only HomePlug management frames and ARP may be sent";
    case SendVerdict::WrongSource: return "a frame may only be sent from the card's own address";
  }
  // Reached only by a value outside the enumerators.
  return "refused";
}

}  // namespace corvane::link
