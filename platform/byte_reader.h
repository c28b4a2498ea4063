// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads fields out of bytes that came from outside (a frame, a file). The
// error is sticky: after the first read past the end every later read gives
// zero, and ok() stays false, so a decoder reads all its fields and checks
// once at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/mac.h"

namespace corvane {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit ByteReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  std::size_t offset() const { return pos_; }
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }

  // Moves to an absolute offset; past the end fails like a short read.
  void seek(std::size_t offset) {
    if (offset > size_) fail();
    else pos_ = offset;
  }
  void skip(std::size_t n) { seek(pos_ + n); }

  std::uint8_t u8() {
    if (!take(1)) return 0;
    return data_[pos_ - 1];
  }
  std::uint16_t le16() {
    if (!take(2)) return 0;
    return static_cast<std::uint16_t>(data_[pos_ - 2] | (data_[pos_ - 1] << 8));
  }
  std::uint16_t be16() {
    if (!take(2)) return 0;
    return static_cast<std::uint16_t>((data_[pos_ - 2] << 8) | data_[pos_ - 1]);
  }
  std::uint32_t le32() {
    if (!take(4)) return 0;
    const std::uint8_t* p = data_ + pos_ - 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::uint32_t be32() {
    if (!take(4)) return 0;
    const std::uint8_t* p = data_ + pos_ - 4;
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
  }
  std::int32_t le32s() { return static_cast<std::int32_t>(le32()); }
  std::int16_t le16s() { return static_cast<std::int16_t>(le16()); }
  Mac mac() {
    Mac m{};
    bytes(m.data(), m.size());
    return m;
  }
  // Copies n bytes out; a short read zero-fills the destination.
  void bytes(void* out, std::size_t n) {
    if (!take(n)) {
      std::memset(out, 0, n);
      return;
    }
    std::memcpy(out, data_ + pos_ - n, n);
  }

 private:
  bool take(std::size_t n) {
    if (!ok_ || n > remaining()) {
      fail();
      return false;
    }
    pos_ += n;
    return true;
  }
  void fail() {
    ok_ = false;
    pos_ = size_;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace corvane
