// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ParameterBlock: interprets and patches a HomePlug AV parameter block image
// held by the caller (it never owns the bytes). Every read is bounded by the
// image, and every count inside the block by the block's length.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/mac.h"

namespace corvane::discovery {

// Result codes of the operations.
enum ParameterBlockResult : int {
  kPibOk = 0,
  kPibContentFails = 2,    // a version-3.3 block fails a content rule
  kPibNotVersion33 = 3,    // not version 3.3: no content check made
  kPibNoImage = 5,
  kPibTooOld = 6,          // the version is too old for the operation
  kPibLengthWrong = 7,     // the stated length (or the image) is wrong for the operation
  kPibAddressRefused = 8,
};

inline constexpr std::size_t kPibLength = 7992;             // the length a version-3.3 block states
inline constexpr std::size_t kPibMaxChecksumLength = 16384;
inline constexpr std::size_t kPibMacOffset = 12;
inline constexpr std::size_t kPibNetworkKeyOffset = 100;
inline constexpr std::size_t kPibNetworkKeyLength = 16;

inline constexpr std::size_t kPibManufacturerOffset = 116;  // the maker's text, NUL-padded
inline constexpr std::size_t kPibManufacturerLength = 64;

// What a block says about itself, for a person: read from a copy, the
// caller's bytes untouched.
struct ParameterBlockSummary {
  int validation = kPibNoImage;  // validateParameterBlock's result
  std::uint8_t majorVersion = 0, minorVersion = 0;
  std::size_t statedLength = 0;
  bool checksumHolds = false;  // the complement of the XOR of its words is 0
  Mac mac{};
  bool publicNetwork = false;  // it holds the public network's key
  std::string manufacturer;    // printable characters only
};
ParameterBlockSummary summarizeParameterBlock(std::span<const std::uint8_t> image);

class ParameterBlock {
 public:
  // Attaches the image and returns validateParameterBlock().
  int attachParameterBlock(std::span<std::uint8_t> image);
  // 0 (and the validated flag set), 2, 3, 5 or 7.
  int validateParameterBlock();
  // Bytes 100-115; 0, 5 or 6 (7 when the image is too short to hold them).
  int readNetworkKey(std::array<std::uint8_t, kPibNetworkKeyLength>& key) const;
  // Bytes 12-17; 0, 5, 6 or 8 (7 when the image is too short to hold them).
  int setDeviceMac(const Mac& address);
  // Attaches, validates and writes the checksum word: the validation result
  // (0, 2 or 3), or 5 or 7.
  int setParameterBlockChecksum(std::span<std::uint8_t> image);

  bool validated() const { return validated_; }

 private:
  int checkVersionAtLeast14() const;

  std::span<std::uint8_t> image_;
  bool validated_ = false;
};

// A whole block as a device keeps it: version 3.3, exactly the length it
// states, every content rule, and its own checksum word right.
bool parameterBlockSound(std::span<std::uint8_t> block);

}  // namespace corvane::discovery
