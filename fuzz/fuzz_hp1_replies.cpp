// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the HomePlug 1.0 reply pump through a scripted wire: the input's
// frames arrive on a simulated card and processHp1Replies drains them,
// handing every reply to hooks that read all they are given.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"

using namespace corvane;

namespace {

constexpr Mac kCard{0x02, 0, 0, 0, 0, 1};

// Touches every byte and text handed up, so that a span or text reaching
// past its frame shows.
struct ReadingHooks : mme::DiscoveryHooks {
  unsigned sink = 0;
  void read(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) sink += b;
  }
  void read(const std::string& text) { read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())); }
  void storeLocalFirmwareText(const std::string& text) override { read(text); }
  void storeHp1KeyWindow(const mme::KeyWindow& window) override { read(window); }
  void localVersionReply(const Mac& source, const mme::Hp1VersionTexts& t) override { texts(t); }
  void remoteVersionReply(const Mac& source, const mme::Hp1VersionTexts& t) override { texts(t); }
  void updateStationRate(const Mac& station, std::uint16_t raw) override { sink += raw + station[5]; }
  void takeNetworkStats(std::span<const std::uint8_t> frame) override { read(frame); }
  void captureParameterImage(int, std::span<const std::uint8_t> frame) override { read(frame); }
  void texts(const mme::Hp1VersionTexts& t) {
    read(t.version);
    read(t.vendor);
    read(t.product);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::SimulatedLayer simulated;
  mme::MessageLayer& layer = simulated.layer;
  static ReadingHooks hooks;
  static bool ready = [] {
    simulated.wire.addInterface("fuzz0", kCard);
    layer.setHooks(&hooks);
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
  for (int pass = 0; pass <= count; ++pass) layer.processHp1Replies(&text);
  return 0;
}
