// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two stored modules of a simulated HomePlug AV adapter, as the adapter
// keeps and checks them: the firmware image (module 1, a chain of 44-byte
// image headers each followed by its image) and the parameter block
// (module 2). Tests and the upgrade's tests use the builders to make NVM and
// PIB files that a device accepts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mac.h"
#include "security/keys.h"

namespace corvane::sim {

inline constexpr std::size_t kImageHeaderLength = 44;  // 11 little-endian words
inline constexpr std::size_t kImageHeaderWords = 11;
inline constexpr std::size_t kParameterBlockLength = 7992;  // a version 3.3 block
inline constexpr std::size_t kPibVersionMajorOffset = 0;
inline constexpr std::size_t kPibVersionMinorOffset = 1;
inline constexpr std::size_t kPibLengthOffset = 4;
inline constexpr std::size_t kPibChecksumOffset = 8;
inline constexpr std::size_t kPibMacOffset = 12;
inline constexpr std::size_t kPibNmkOffset = 100;
inline constexpr std::size_t kMaxVersionText = 64;

// The complement of (seed XOR every whole 32-bit little-endian word); bytes
// after the last whole word are not covered.
std::uint32_t checksum32(std::span<const std::uint8_t> bytes, std::uint32_t seed = 0);

// One image header's words that the transfer and the start request use.
struct ImageHeader {
  std::uint32_t loadAddress = 0;      // word 2
  std::uint32_t imageLength = 0;      // word 3, bytes of image after the header
  std::uint32_t imageChecksum = 0;    // word 4, checksum32 of the image
  std::uint32_t entryPoint = 0;       // word 5
  std::uint32_t nextHeader = 0;       // word 9, offset from the file start; 0 = last
  std::size_t offset = 0;             // where the header sits in the module
};

// Walks the header chain; nothing when a header is unsound, an image leaves
// the buffer, its checksum fails or the chain loops back.
std::optional<std::vector<ImageHeader>> readImageChain(std::span<const std::uint8_t> module);

// A firmware image of two chained images (a loader and the firmware); the
// firmware image starts with the NUL-terminated version text.
std::vector<std::uint8_t> makeFirmwareImage(std::string_view versionText, std::size_t firmwareBytes = 4096);

// The version text an image carries: the NUL-terminated text it starts
// with, or else the first printable text starting "INT6"; empty when none.
std::string versionTextIn(std::span<const std::uint8_t> image);
// The same for the last image of a module's sound chain.
std::string firmwareTextOf(std::span<const std::uint8_t> module);

// A version 3.3 parameter block of 7,992 bytes that passes every content
// rule, with the address at 12, the key at 100 and a correct checksum.
std::vector<std::uint8_t> makeParameterBlock(const Mac& mac, const security::KeyBlock& nmk,
                                             std::uint8_t major = 3, std::uint8_t minor = 3);

// The block's checksum word made over the first length/4 words (length from
// offset 4, at most the buffer); false when the buffer cannot hold the header.
bool stampParameterBlockChecksum(std::vector<std::uint8_t>& block);
// True when the length field fits the buffer and the checksum over it holds.
bool parameterBlockChecksumHolds(std::span<const std::uint8_t> block);
// The key at offset 100 of a block of version 1.4 or later.
std::optional<security::KeyBlock> parameterBlockKey(std::span<const std::uint8_t> block);

}  // namespace corvane::sim
