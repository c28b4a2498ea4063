// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HomePlug 1.0 / Turbo frames (EtherType 0x887B) as a simulated adapter
// reads and writes them: the entry list of a received frame, reply frames,
// and the raw rate encodings of the statistics and station rate replies.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/mac.h"

namespace corvane::sim {

inline constexpr std::uint16_t kHp1EtherType = 0x887B;
inline constexpr std::size_t kEtherTypeOffset = 12;   // most significant byte first
inline constexpr std::size_t kEntryCountOffset = 14;  // number of entries
inline constexpr std::size_t kFirstEntryOffset = 15;  // type, length, data
inline constexpr std::size_t kEntryHeaderSize = 2;    // type and length bytes
inline constexpr std::size_t kMinEthernetFrame = 60;  // replies are padded to it
inline constexpr std::size_t kHp1KeySize = 8;         // HomePlug 1.0 / Turbo keys

// Entry types, by the value of their type byte.
enum class Hp1Entry : std::uint8_t {
  Vendor = 0x02,
  SetKey = 0x04,
  KeySetConfirmation = 0x06,
  ParametersRequest = 0x07,
  ParametersReply = 0x08,
  Loader = 0x10,
  LocalRead = 0x12,
  LocalReadReply = 0x13,
  Wrapper = 0x14,
  ParameterRead = 0x19,
  NetworkStats = 0x1A,
  LocalParameters = 0x1F,
};

// One entry of a received frame. `data` holds the bytes the frame really
// carries, at most `length` of them: some requests state more than they send.
struct Hp1EntryView {
  std::uint8_t type = 0;
  std::uint8_t length = 0;
  std::span<const std::uint8_t> data;
};

struct Hp1FrameView {
  Mac destination{};
  Mac source{};
  std::vector<Hp1EntryView> entries;  // at least one
};

// Nothing when the frame is not a 0x887B frame with at least one entry.
// Entries after the first are taken only while they fit in the frame.
std::optional<Hp1FrameView> parseHp1Frame(const std::uint8_t* frame, std::size_t length);

// A one-entry frame, zero-padded to the Ethernet minimum.
std::vector<std::uint8_t> buildHp1Frame(const Mac& destination, const Mac& source, Hp1Entry type,
                                        std::span<const std::uint8_t> data);

// Raw rates that the program converts back to the given Mbit/s.
// HomePlug 1.0 statistics entry (up to 14 Mbit/s).
std::uint16_t hp1RawRate(double mbps);
// Statistics entry of a Turbo station: scaled by 14/85, at most 519.
std::uint16_t turboStatsRawRate(double mbps);
// Turbo station rate reply (up to 85 Mbit/s).
std::uint16_t turboStationRawRate(double mbps);

}  // namespace corvane::sim
