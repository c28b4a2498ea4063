// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes decodeAvMessage and the transfer engine behind it. The first byte
// picks the transfer under way (none, a read with selector 1-3, a module
// write, a memory write); the frames that follow are decoded in turn, and
// after each the pending request is built as a caller would.
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "mme/transfer_engine.h"

using namespace corvane;

namespace {

constexpr Mac kCard{0x02, 0, 0, 0, 0, 1};

void putLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A firmware image with one sound header and 3,000 bytes behind it.
const std::vector<std::uint8_t>& image() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(44 + 3000, 0x5A);
    const std::uint32_t words[10] = {1, 2, 0x1000, 3000, 0x2000, 5, 0, 0, 0, 0};
    std::uint32_t sum = 0;
    for (int i = 0; i < 10; ++i) {
      putLe32(b, 4 * i, words[i]);
      sum ^= words[i];
    }
    putLe32(b, 40, ~sum);
    return b;
  }();
  return bytes;
}

const std::vector<std::uint8_t>& block() {
  static const std::vector<std::uint8_t> bytes(7992, 0xA5);
  return bytes;
}

void prepare(mme::MessageLayer& layer, std::uint8_t choice) {
  layer.clearTransferState();
  switch (choice % 6) {
    case 1:
    case 2:
    case 3: layer.startModuleRead(kCard, mme::kAvLocalAddress, choice % 6); break;
    case 4: layer.startModuleWrite(kCard, mme::kAvLocalAddress, image(), block(), mme::kModulePathFlags); break;
    case 5: layer.startModuleWrite(kCard, mme::kAvLocalAddress, image(), block(), 0); break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::SimulatedLayer simulated;
  mme::MessageLayer& layer = simulated.layer;
  if (size == 0) return 0;
  prepare(layer, data[0]);
  fuzz::FrameSplitter frames(data + 1, size - 1);
  std::span<const std::uint8_t> frame;
  std::array<std::uint8_t, mme::kAvRequestBufferSize> request{};
  while (frames.next(frame)) {
    // An exact-size copy, so that any read past the frame is caught.
    const std::vector<std::uint8_t> copy(frame.begin(), frame.end());
    mme::AvResult result;
    layer.decodeAvMessage(std::span(copy.data(), copy.size()), result);
    layer.buildPendingRequest(request);
  }
  return 0;
}
