// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AvResult: what the HomePlug AV decoder made of one message, as a fixed
// 1,541-byte record. Kept as bytes with accessors at the record's offsets,
// because callers read the data area at per-type offsets (a read-module
// chunk at 37, a version text at 30, ...).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/mac.h"

namespace corvane::mme {

// What the message was (the record's kind field).
enum AvKind : std::uint32_t {
  kKindNone = 0,
  kKindNetworkInfo = 3,
  kKindGetVersion = 4,
  kKindResetDevice = 5,  // 0xA01D
  kKindHostAction = 6,
  kKindWrite = 7,        // module transfer: write (also the transfer's operation code)
  kKindSetKey = 8,
  kKindRead = 9,         // module transfer: read
  kKindReadConfigBlock = 16,
};

// The record's class field.
enum AvClass : std::uint32_t {
  kClassNone = 0,
  kClassMore = 1,   // an indication, or a transfer step that continues
  kClassFinal = 2,
};

class AvResult {
 public:
  static constexpr std::size_t kSize = 1541;
  static constexpr std::size_t kKindOffset = 0;
  static constexpr std::size_t kClassOffset = 4;
  static constexpr std::size_t kTypeOffset = 8;
  static constexpr std::size_t kStatusOffset = 10;
  static constexpr std::size_t kDestinationOffset = 11;
  static constexpr std::size_t kSourceOffset = 17;
  static constexpr std::size_t kValidOffset = 23;
  static constexpr std::size_t kLengthOffset = 24;
  static constexpr std::size_t kDataOffset = 28;
  static constexpr std::size_t kDataSize = kSize - kDataOffset;  // 1,513

  // Get-version confirmation.
  static constexpr std::size_t kDeviceIdOffset = 28;
  static constexpr std::size_t kVersionLengthOffset = 29;
  static constexpr std::size_t kVersionTextOffset = 30;
  static constexpr std::size_t kVersionTextSize = 64;
  // Read-module confirmation.
  static constexpr std::size_t kModuleOffset = 28;
  static constexpr std::size_t kLastChunkOffset = 32;
  static constexpr std::size_t kChunkLengthOffset = 33;
  static constexpr std::size_t kChunkDataOffset = 37;

  using Bytes = std::array<std::uint8_t, kSize>;

  AvResult() { clear(); }
  // All bytes zero, message type 0xFFFF.
  void clear();

  std::uint32_t kind() const { return le32At(kKindOffset); }
  std::uint32_t resultClass() const { return le32At(kClassOffset); }
  std::uint16_t type() const { return le16At(kTypeOffset); }
  std::uint8_t status() const { return bytes_[kStatusOffset]; }
  Mac destination() const { return macAt(kDestinationOffset); }
  Mac source() const { return macAt(kSourceOffset); }
  bool valid() const { return bytes_[kValidOffset] != 0; }
  std::uint32_t dataLength() const { return le32At(kLengthOffset); }
  std::span<const std::uint8_t> data() const { return {bytes_.data() + kDataOffset, kDataSize}; }

  void setKind(std::uint32_t kind) { putLe32(kKindOffset, kind); }
  void setClass(std::uint32_t resultClass) { putLe32(kClassOffset, resultClass); }
  void setType(std::uint16_t type) { putLe16(kTypeOffset, type); }
  void setStatus(std::uint8_t status) { bytes_[kStatusOffset] = status; }
  void setDestination(const Mac& mac) { putBytes(kDestinationOffset, mac); }
  void setSource(const Mac& mac) { putBytes(kSourceOffset, mac); }
  void setValid(bool valid) { bytes_[kValidOffset] = valid ? 1 : 0; }
  void setDataLength(std::uint32_t length) { putLe32(kLengthOffset, length); }

  // Reads and writes at absolute record offsets; anything outside the record
  // reads as zero and is not written.
  std::uint8_t at(std::size_t offset) const { return offset < kSize ? bytes_[offset] : 0; }
  std::uint16_t le16At(std::size_t offset) const;
  std::uint32_t le32At(std::size_t offset) const;
  Mac macAt(std::size_t offset) const;
  void put8(std::size_t offset, std::uint8_t value);
  void putLe16(std::size_t offset, std::uint16_t value);
  void putLe32(std::size_t offset, std::uint32_t value);
  void putBytes(std::size_t offset, std::span<const std::uint8_t> bytes);

  // Get-version confirmation: the version text as its length byte gives it.
  std::uint8_t deviceId() const { return at(kDeviceIdOffset); }
  std::string versionText() const;
  // Read-module confirmation: the chunk's data and whether it is the last one.
  bool lastChunk() const { return at(kLastChunkOffset) == 1; }
  std::span<const std::uint8_t> chunkData() const;

  const Bytes& bytes() const { return bytes_; }

  // The length of the frame the record was decoded from; 0 for none. Not
  // part of the record: it lets a reader tell a field that runs past the
  // frame's end from one the frame really holds.
  std::size_t frameLength() const { return frameLength_; }
  void setFrameLength(std::size_t length) { frameLength_ = length; }

 private:
  Bytes bytes_{};
  std::size_t frameLength_ = 0;
};

static_assert(sizeof(AvResult::Bytes) == 1541, "AvResult is a 1,541-byte record");

}  // namespace corvane::mme
