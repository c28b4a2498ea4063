// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte layouts of the two management-frame families: the common Ethernet
// header, HomePlug 1.0 / Turbo entries (EtherType 0x887B) and HomePlug AV
// vendor messages of Intellon (EtherType 0x88E1). Offsets count from the
// first byte of the frame.
#include <array>
#include <cstddef>
#include <cstdint>

#include "link/capture_filter.h"
#include "platform/mac.h"

namespace corvane::mme {

using link::kEtherTypeHomePlug;
using link::kEtherTypeHomePlugAv;

// 16-byte keys (network membership key, device access key).
using Key16 = std::array<std::uint8_t, 16>;

// Ethernet header, common to both families.
inline constexpr std::size_t kDestinationOffset = 0;
inline constexpr std::size_t kSourceOffset = 6;
inline constexpr std::size_t kEtherTypeOffset = 12;
inline constexpr std::size_t kEthernetHeaderLength = 14;

// HomePlug 1.0 / Turbo: entry count, then the first entry's type, length, data.
inline constexpr std::size_t kHp1EntryCountOffset = 14;
inline constexpr std::size_t kHp1EntryTypeOffset = 15;
inline constexpr std::size_t kHp1EntryLengthOffset = 16;
inline constexpr std::size_t kHp1EntryDataOffset = 17;
inline constexpr std::size_t kHp1HeaderLength = 17;  // Ethernet header + count, type, length

// Entry types.
inline constexpr std::uint8_t kEntryVendor = 0x02;
inline constexpr std::uint8_t kEntrySetKey = 0x04;
inline constexpr std::uint8_t kEntryKeySetConfirm = 0x06;
inline constexpr std::uint8_t kEntryParametersRequest = 0x07;
inline constexpr std::uint8_t kEntryParametersReply = 0x08;
inline constexpr std::uint8_t kEntryLocalReadRequest = 0x12;
inline constexpr std::uint8_t kEntryLocalReadReply = 0x13;
inline constexpr std::uint8_t kEntryWrapper = 0x14;
inline constexpr std::uint8_t kEntryParameterRead = 0x19;
inline constexpr std::uint8_t kEntryNetworkStats = 0x1A;
inline constexpr std::uint8_t kEntryStatusReply = 0x1E;
inline constexpr std::uint8_t kEntryLocalParameters = 0x1F;

// Frame lengths and stated entry lengths of the HomePlug 1.0 requests.
inline constexpr std::size_t kParametersRequestLength = 17;
inline constexpr std::size_t kParameterReadLength = 32;
inline constexpr std::uint8_t kParameterReadDataLength = 0x0F;
inline constexpr std::size_t kNetworkStatsRequestLength = 38;
inline constexpr std::uint8_t kNetworkStatsStatedLength = 0xBB;  // more than the frame carries
inline constexpr std::uint8_t kNetworkStatsFromHost = 0x80;
inline constexpr std::size_t kLocalReadLength = 272;
inline constexpr std::uint8_t kLocalReadFirmwareText = 0x20;
inline constexpr std::uint8_t kLocalReadNetworkKey = 0x21;
inline constexpr std::size_t kVendorRequestLength = 35;
inline constexpr std::uint8_t kParameterReplyLength = 0x33;

// Vendor entry (type 0x02): the vendor's identifier, then the request code.
inline constexpr std::size_t kVendorOuiOffset = 17;
inline constexpr std::size_t kVendorCodeOffset = 20;
inline constexpr std::size_t kVendorDataOffset = 21;
inline constexpr std::uint8_t kVendorOverhead = 4;  // identifier + code, counted in the entry length
inline constexpr std::array<std::uint8_t, 3> kHp1VendorOui{0x00, 0x04, 0x87};
inline constexpr std::uint8_t kVendorReplyBit = 0x80;
inline constexpr std::uint8_t kVendorVersionQuery = 0x10;
inline constexpr std::uint8_t kVendorStationRates = 0x18;
inline constexpr std::uint8_t kVendorExtendedStats = 0x23;

// HomePlug AV vendor message header.
inline constexpr std::size_t kAvVersionOffset = 14;
inline constexpr std::size_t kAvTypeOffset = 15;
inline constexpr std::size_t kAvOuiOffset = 17;
inline constexpr std::size_t kAvBodyOffset = 20;
inline constexpr std::size_t kAvMmeHeaderLength = 6;  // version, type, identifier
inline constexpr std::size_t kAvHeaderLength = 20;
inline constexpr std::size_t kAvMinMessageLength = 64;
inline constexpr std::size_t kAvRequestBufferSize = 1528;
inline constexpr std::uint8_t kAvMessageVersion = 0x00;
inline constexpr std::array<std::uint8_t, 3> kIntellonOui{0x00, 0xB0, 0x52};

// Message types: request = base, confirmation = base + 1, indication = + 2, response = + 3.
inline constexpr std::uint16_t kMsgGetVersion = 0xA000;
inline constexpr std::uint16_t kMsgWriteMemory = 0xA004;
inline constexpr std::uint16_t kMsgStartFirmware = 0xA00C;
inline constexpr std::uint16_t kMsgWriteModule = 0xA020;
inline constexpr std::uint16_t kMsgReadModule = 0xA024;
inline constexpr std::uint16_t kMsgCommit = 0xA028;
inline constexpr std::uint16_t kMsgNetworkInfo = 0xA038;
inline constexpr std::uint16_t kMsgSetKey = 0xA050;
inline constexpr std::uint16_t kMsgReadConfigBlock = 0xA058;
inline constexpr std::uint16_t kMsgHostAction = 0xA060;  // + 2 indication, + 3 response
inline constexpr std::uint16_t kMsgResetDevice = 0xA01C;
inline constexpr std::uint16_t kMsgLinkStats = 0xA030;
inline constexpr std::uint16_t kMsgToneMapTx = 0xA070;
inline constexpr std::uint16_t kMsgFactoryDefaults = 0xA07C;
inline constexpr std::uint16_t kMsgToneMapRx = 0xA090;
inline constexpr std::uint16_t kConfirmBit = 0x0001;
inline constexpr std::uint16_t kNoMessageType = 0xFFFF;

// Set-key body.
inline constexpr std::size_t kSetKeyMarkerOffset = 20;
inline constexpr std::size_t kSetKeyNmkOffset = 21;
inline constexpr std::size_t kSetKeyProtectionOffset = 37;
inline constexpr std::size_t kSetKeyDeviceOffset = 38;
inline constexpr std::size_t kSetKeyDakOffset = 44;
inline constexpr std::uint8_t kSetKeyMarker = 0x01;
inline constexpr std::uint8_t kKeyProtectionWithDak = 0x00;
inline constexpr std::uint8_t kKeyProtectionNone = 0x0F;

// Tone-map characteristics request body: the peer station, then the slot.
inline constexpr std::size_t kToneMapPeerOffset = 20;
inline constexpr std::size_t kToneMapSlotOffset = 26;

// Link statistics request body: control, direction, link id, peer station.
inline constexpr std::size_t kLinkStatsControlOffset = 20;
inline constexpr std::size_t kLinkStatsDirectionOffset = 21;
inline constexpr std::size_t kLinkStatsLinkIdOffset = 22;
inline constexpr std::size_t kLinkStatsPeerOffset = 23;
inline constexpr std::uint8_t kLinkStatsRead = 0x00;
inline constexpr std::uint8_t kLinkStatsBothWays = 0x02;    // transmit and receive in one answer
inline constexpr std::uint8_t kLinkStatsDataPriority = 0x01;  // CSMA priority 1, where ordinary traffic goes

// Standard (not vendor) HomePlug AV messages: version 1, then the message
// type and the fragment fields; the body follows at byte 19, no identifier.
inline constexpr std::uint8_t kAvStandardVersion = 0x01;
inline constexpr std::size_t kAvFragmentOffset = 17;
inline constexpr std::size_t kAvStandardBodyOffset = 19;
inline constexpr std::uint16_t kMsgDiscoverList = 0x0014;

// Bit 0 of the first byte marks a group (multicast or broadcast) address.
inline constexpr bool isGroupAddress(const Mac& address) { return (address[0] & 0x01) != 0; }

// The address to which a HomePlug AV local device answers as the local device.
inline constexpr Mac kAvLocalAddress{0x00, 0xB0, 0x52, 0x00, 0x00, 0x01};

}  // namespace corvane::mme
