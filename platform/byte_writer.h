// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes fields into a byte vector, little- or big-endian as the layout says.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/mac.h"

namespace corvane {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void u8(std::uint8_t v) { out_.push_back(v); }
  void le16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void be16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
  }
  void le32(std::uint32_t v) {
    le16(static_cast<std::uint16_t>(v));
    le16(static_cast<std::uint16_t>(v >> 16));
  }
  void be32(std::uint32_t v) {
    be16(static_cast<std::uint16_t>(v >> 16));
    be16(static_cast<std::uint16_t>(v));
  }
  void mac(const Mac& m) { bytes(m.data(), m.size()); }
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  // A text in a fixed field of `width` bytes: cut to width - 1, NUL-padded.
  void fixedText(std::string_view text, std::size_t width) {
    const std::size_t n = text.size() < width ? text.size() : (width ? width - 1 : 0);
    bytes(text.data(), n);
    zeros(width - n);
  }
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace corvane
