// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/sim_frames.h"

#include <array>
#include <string>

#include "link/adapter_table.h"
#include "mme/av_encoders.h"
#include "mme/frame_layout.h"
#include "mme/message_layer.h"
#include "platform/clock.h"
#include "sim/scenario.h"

namespace corvane::bench {

namespace {

// Collects one answer of each kind by sending real requests through the link to a simulated
// network. Time is a manual clock, so an answer becomes due only when the code moves the clock on,
// and nothing really waits. Each request is followed by a pass over the received frames that picks
// out the answer by its type.
constexpr int kCard = 0;
constexpr unsigned kAnswerWaitMs = 20;  // well past the scenario's latency

// The first frame of `type` that reached the card from someone else.
Frame answerOf(link::Link& link, ManualClock& clock, std::uint16_t type) {
  clock.advance(kAnswerWaitMs);
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  std::size_t length = 0;
  Frame found;
  // The loop goes on after a match, so that no frame is left over for the next request's pass.
  while (link.receiveAnyCard(buffer, length)) {
    // The card's own requests are received too, and are told apart by their source address.
    const bool fromDevice = !std::equal(buffer.begin() + mme::kSourceOffset,
                                        buffer.begin() + mme::kSourceOffset + 6, link.cardMac(kCard).begin());
    // The type is sent low byte first: bytes 01 A0 give 0xA001.
    const std::uint16_t got = buffer[mme::kAvTypeOffset] | buffer[mme::kAvTypeOffset + 1] << 8;
    if (found.empty() && fromDevice && got == type) found.assign(buffer.begin(), buffer.begin() + length);
    length = 0;
  }
  return found;
}

}  // namespace

LocalAnswers homeAvLocalAnswers() {
  ManualClock clock;
  std::string error;
  auto network = sim::makeSimulatedNetwork("home-av", clock, error);
  if (!network) return {};
  link::Link link(*network, clock);
  if (!link.enumerateCards() || !link.openAllCards()) return {};
  mme::MessageLayer layer(link);

  LocalAnswers answers;
  layer.sendAvRequest(0, mme::kAvLocalAddress, mme::kMsgGetVersion);
  answers.getVersion = answerOf(link, clock, mme::kMsgGetVersion | mme::kConfirmBit);
  layer.sendAvRequest(0, mme::kAvLocalAddress, mme::kMsgNetworkInfo);
  answers.networkInfo = answerOf(link, clock, mme::kMsgNetworkInfo | mme::kConfirmBit);
  std::array<std::uint8_t, mme::kAvRequestBufferSize> request{};
  const std::size_t length = mme::encodeReadConfigBlock(link.cardMac(kCard), mme::kAvLocalAddress, request);
  link.sendFrame(kCard, request.data(), static_cast<std::uint16_t>(length));
  answers.configBlock = answerOf(link, clock, mme::kMsgReadConfigBlock | mme::kConfirmBit);
  return answers;
}

}  // namespace corvane::bench
