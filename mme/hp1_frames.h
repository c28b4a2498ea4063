// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HomePlug 1.0 / Turbo frames: the header every request starts with, and
// the reading of the vendor replies that the reply pump hands up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "mme/hp1_replies.h"
#include "platform/mac.h"

namespace corvane::mme {

// Zeroes bytes 0-16 and writes both addresses and EtherType 0x887B. False
// (nothing written) when the buffer holds fewer than 17 bytes.
bool buildHp1Header(std::span<std::uint8_t> frame, const Mac& source, const Mac& destination);

// The requests, byte for byte as they go to sendFrame (which pads them to
// 60 bytes). The vendor request holds at most 14 data bytes; a longer one
// gives an empty frame. data may be null: the data bytes are then zero.
std::vector<std::uint8_t> makeParametersRequest(const Mac& source, const Mac& destination);
std::vector<std::uint8_t> makeParameterRead(const Mac& source, const Mac& destination, std::uint8_t selector);
// States a data length of 0xBB although the frame carries 21 data bytes.
std::vector<std::uint8_t> makeNetworkStatsRequest(const Mac& source, const Mac& destination);
// 272 bytes, although the entry's data is one byte long.
std::vector<std::uint8_t> makeLocalRead(const Mac& source, const Mac& destination, std::uint8_t what);
std::vector<std::uint8_t> makeVendorRequest(const Mac& source, const Mac& destination, std::uint8_t code,
                                            const std::uint8_t* data, std::uint8_t dataLength);

// A vendor version reply (code 0x10) taken apart: the version text and the
// two counted texts, each cut to its field and to the frame's length.
struct VersionReply {
  bool remote = false;  // bit 0 of byte 21: the reply describes a remote device
  Hp1VersionTexts texts;
};
VersionReply parseVersionReply(std::span<const std::uint8_t> frame);

// The station entries of a station rate reply: (byte 16 - 3) / 14 entries of
// 14 bytes from byte 21, as many as the frame holds; each gives its address
// and its raw rate (bytes 6-7, most significant first).
void forEachStationRate(std::span<const std::uint8_t> frame,
                        const std::function<void(const Mac& station, std::uint16_t rawRate)>& visit);

}  // namespace corvane::mme
