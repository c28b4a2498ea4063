// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces of the HomePlug AV module transfer engine that need no state: the
// 32-bit checksum and the image headers of a firmware image. The stepping
// itself is part of MessageLayer (message_layer.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvane::mme {

// The complement of (seed XOR every little-endian 32-bit word). Whole words
// only: trailing bytes are not covered. Data passes when checksum32 over it
// with the stated checksum as seed is 0; a checksum is made with seed 0.
std::uint32_t checksum32(std::span<const std::uint8_t> bytes, std::uint32_t seed);

inline constexpr std::size_t kImageHeaderSize = 44;  // 11 little-endian 32-bit words
inline constexpr std::size_t kHeaderLoadAddress = 2;
inline constexpr std::size_t kHeaderImageLength = 3;
inline constexpr std::size_t kHeaderStartFirst = 2;  // words 2 to 5 go into the start request
inline constexpr std::size_t kHeaderNextHeader = 9;  // offset of the next header; 0 = last

using ImageHeader = std::array<std::uint32_t, kImageHeaderSize / 4>;

// The header's words, zero where the bytes run out.
ImageHeader readImageHeader(std::span<const std::uint8_t> bytes);
// Sound: at least 44 bytes, and checksum32 over the 11 words with seed 0 gives 0.
bool imageHeaderSound(std::span<const std::uint8_t> bytes);
// Offset of the last sound header of the chain that starts at the image's
// first byte. None with code 22 at an unsound header or a link that does not
// move forward, 14 when the chain leaves the buffer.
std::optional<std::size_t> findLastImageHeader(std::span<const std::uint8_t> image);

}  // namespace corvane::mme
