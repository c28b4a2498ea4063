// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/address_resolution.h"

#include <vector>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "qos/tool_output.h"

namespace corvane::qos {

namespace {
// Turns address texts into bytes, builds the ARP request and checks the frame captured after it.
// Nothing is sent from here: the caller does the exchange and passes the same card address and
// target to both buildArpRequest and arpReplySender, so that the reply is matched against the
// question.
constexpr std::size_t kMacTextStride = 3;  // "XX:" per byte
constexpr std::size_t kMacDigits = 2;
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;
}  // namespace

Mac cardMacFromText(std::string_view macText) {
  Mac mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const std::size_t at = kMacTextStride * i;
    // Stops before substr could throw on a start past the end; bytes not reached stay zero. A text
    // of five characters fills bytes 0 and 1, then stops as 6 >= 5.
    if (at >= macText.size()) break;
    mac[i] = static_cast<std::uint8_t>(parseNumber(macText.substr(at, kMacDigits), kHexBase));
  }
  return mac;
}

std::optional<Ipv4Address> ipv4FromText(std::string_view text) {
  if (!isWellFormedIpv4Text(text)) return std::nullopt;
  Ipv4Address address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const auto dot = text.find('.');
    address[i] = static_cast<std::uint8_t>(parseNumber(text.substr(0, dot), kDecimalBase));
    // The last number has no dot after it, so the view is emptied; npos + 1 would wrap to 0 and
    // remove nothing.
    text.remove_prefix(dot == std::string_view::npos ? text.size() : dot + 1);
  }
  return address;
}

std::array<std::uint8_t, kArpFrameLength> buildArpRequest(const Mac& cardMac, const Ipv4Address& target) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.mac(kBroadcastMac);
  out.mac(cardMac);
  out.be16(kEtherTypeArp);
  out.be16(kArpHardwareEthernet);
  out.be16(kArpProtocolIpv4);
  out.u8(kArpMacLength);
  out.u8(kArpIpv4Length);
  out.be16(kArpRequest);
  out.mac(cardMac);
  out.zeros(kArpIpv4Length);  // sender IPv4 address 0.0.0.0
  out.mac(kZeroMac);          // target hardware address: what is asked for
  out.bytes(target.data(), target.size());
  // The fields take 42 bytes, so 14 zeros follow and the 56 bytes fill the array exactly.
  out.zeros(kArpFrameLength - arp_offset::kPadding);
  std::array<std::uint8_t, kArpFrameLength> frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame;
}

std::optional<Mac> arpReplySender(std::span<const std::uint8_t> frame, const Mac& cardMac,
                                  const Ipv4Address& target) {
  ByteReader in(frame);
  const Mac destination = in.mac();
  const Mac source = in.mac();
  // The reads happen left to right, so their order must be the field order of the frame.
  const bool isReply = in.be16() == kEtherTypeArp && in.be16() == kArpHardwareEthernet &&
                       in.be16() == kArpProtocolIpv4 && in.u8() == kArpMacLength &&
                       in.u8() == kArpIpv4Length && in.be16() == kArpReply;
  // The chain above stops reading at its first mismatch, and on a match it ends at the sender's
  // MAC, so the position is set anew for the IPv4 address.
  in.seek(arp_offset::kSenderIp);
  Ipv4Address sender{};
  in.bytes(sender.data(), sender.size());
  if (!in.ok() || !isReply || destination != cardMac || sender != target) return std::nullopt;
  return source;
}

}  // namespace corvane::qos
