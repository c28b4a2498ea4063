// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the HomePlug 1.0 reply pump through a scripted wire: the input's
// frames arrive on a simulated card and processHp1Replies drains them;
// every reply it returns is read whole.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"

using namespace corvane;

namespace {

constexpr Mac kCard{0x02, 0, 0, 0, 0, 1};

// Touches every byte and text of the replies returned, so that a span or
// text reaching past its frame shows.
struct ReplyReader {
  unsigned sink = 0;
  void read(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) sink += b;
  }
  void read(const std::string& text) { read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())); }
  void read(const mme::Hp1Pass& pass) {
    for (const mme::Hp1Reply& reply : pass.replies) {
      read(reply.firmwareText);
      read(reply.keyWindow);
      read(reply.texts.version);
      read(reply.texts.vendor);
      read(reply.texts.product);
      for (const auto& [station, raw] : reply.rates) sink += raw + station[5];
      read(reply.frame);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::SimulatedLayer simulated;
  mme::MessageLayer& layer = simulated.layer;
  static ReplyReader reader;
  static bool ready = [] {
    simulated.wire.addInterface("fuzz0", kCard);
    return true;
  }();
  (void)ready;
  // Fresh handles for every input: nothing left over from the last one, and
  // the send handle's queue (which the simulated wire filters only when
  // read) does not grow without end.
  simulated.link.openAllCards();

  fuzz::FrameSplitter frames(data, size);
  std::span<const std::uint8_t> frame;
  int count = 0;
  while (frames.next(frame)) {
    simulated.wire.inject("fuzz0", std::vector<std::uint8_t>(frame.begin(), frame.end()));
    ++count;
  }
  std::string text;
  // A HomePlug AV frame ends a pass; later passes take the rest.
  for (int pass = 0; pass <= count; ++pass) reader.read(layer.processHp1Replies(kZeroMac, &text));
  return 0;
}
