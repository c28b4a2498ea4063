// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the fuzz targets share. FrameSplitter splits a fuzzer's input into frames: each frame is a 16-bit little-endian
// length (cut to the largest Ethernet frame) followed by that many bytes,
// fewer at the end of the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/adapter_table.h"
#include "link/sim_wire.h"
#include "mme/message_layer.h"

namespace corvane::fuzz {

// A message layer on a simulated wire whose clock moves only when it sleeps.
struct SimulatedLayer {
  ManualClock clock;
  link::SimWire wire{clock};
  link::Link link{wire, clock};
  mme::MessageLayer layer{link};
};

inline constexpr std::size_t kMaxFrame = 1514;

class FrameSplitter {
 public:
  FrameSplitter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool next(std::span<const std::uint8_t>& frame) {
    if (size_ - pos_ < 2) return false;
    std::size_t length = data_[pos_] | (data_[pos_ + 1] << 8);
    pos_ += 2;
    if (length > kMaxFrame) length %= kMaxFrame + 1;
    if (length > size_ - pos_) length = size_ - pos_;
    frame = {data_ + pos_, length};
    pos_ += length;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace corvane::fuzz
