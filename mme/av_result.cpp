// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/av_result.h"

#include <algorithm>

#include "mme/frame_layout.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

// Reads and writes the fixed record behind AvResult at absolute offsets. Integer and address reads
// run a ByteReader over the whole array; writes end in put8 or a clipped copy. The text and chunk
// accessors cap the record's own length fields before using them.
void AvResult::clear() {
  bytes_.fill(0);
  frameLength_ = 0;
  setType(kNoMessageType);
}

std::uint16_t AvResult::le16At(std::size_t offset) const {
  ByteReader reader(bytes_.data(), bytes_.size());
  reader.seek(offset);
  return reader.le16();
}

std::uint32_t AvResult::le32At(std::size_t offset) const {
  ByteReader reader(bytes_.data(), bytes_.size());
  reader.seek(offset);
  return reader.le32();
}

Mac AvResult::macAt(std::size_t offset) const {
  ByteReader reader(bytes_.data(), bytes_.size());
  reader.seek(offset);
  return reader.mac();
}

void AvResult::put8(std::size_t offset, std::uint8_t value) {
  if (offset < kSize) bytes_[offset] = value;
}

// Low byte first. Each half is checked by itself, so at offset 1540 only the low byte is stored.
void AvResult::putLe16(std::size_t offset, std::uint16_t value) {
  put8(offset, static_cast<std::uint8_t>(value));
  put8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void AvResult::putLe32(std::size_t offset, std::uint32_t value) {
  putLe16(offset, static_cast<std::uint16_t>(value));
  putLe16(offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The offset test must come first, or kSize - offset would wrap. Six bytes at offset 1539 store
// two.
void AvResult::putBytes(std::size_t offset, std::span<const std::uint8_t> bytes) {
  if (offset >= kSize) return;
  const std::size_t n = std::min(bytes.size(), kSize - offset);
  std::copy_n(bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The text ends at the first zero byte or the capped length: a length byte of 200 searches 64
// bytes.
std::string AvResult::versionText() const {
  const std::size_t n = std::min<std::size_t>(at(kVersionLengthOffset), kVersionTextSize);
  const char* text = reinterpret_cast<const char*>(bytes_.data() + kVersionTextOffset);
  return std::string(text, std::find(text, text + n, '\0'));
}

// At most 1,504 bytes (1541 - 37). The span views this record, so it must not outlive it.
std::span<const std::uint8_t> AvResult::chunkData() const {
  const std::size_t room = kSize - kChunkDataOffset;
  const std::size_t n = std::min<std::size_t>(le32At(kChunkLengthOffset), room);
  return {bytes_.data() + kChunkDataOffset, n};
}

}  // namespace corvane::mme
