/*
 * Reads one link's quality as a run of exchanges with the local adapter: the transmit tone maps
 * slot by slot, then the receive ones, then the link's counters. Requests go through askOnCard,
 * which turns a refusal, silence and a stop request alike into an empty frame for the decoder.
 * After a failure the stop function is therefore asked again, to tell a stopped reading from a
 * failed one. A missing tone map ends the reading, while missing counters only leave countersRead
 * false.
 */
#include "diagnostics/link_quality.h"

#include <array>

#include "mme/av_encoders.h"
#include "mme/frame_layout.h"

namespace corvane::diagnostics {

namespace {

using Buffer = std::array<std::uint8_t, mme::kAvRequestBufferSize>;

// The card the reading is asked on, and its stop request.
struct OnCard {
  mme::MessageLayer& layer;
  int card;
  // Held by reference, so an OnCard must not outlive the caller's function.
  const StopFn& stop;
};

// The request's exchange on the card; the answering frame, or empty (also
// when a stop request ended the wait, or came before it).
std::span<const std::uint8_t> askOnCard(OnCard on, std::span<const std::uint8_t> request) {
  mme::AvResult confirm;
  if (request.empty() || (on.stop && on.stop())) return {};
  mme::ExchangeOptions options;
  options.stopRequested = on.stop;
  if (!on.layer.exchange(on.card, request, mme::kConfirmWaitMs, confirm, options).answered()) return {};
  // The span owns no bytes; callers decode it before they start another exchange.
  return on.layer.lastConfirmFrame();
}

const Mac& sourceOf(OnCard on) { return on.layer.link().cardMac(on.card); }

// On false, `out` may hold the sums of the slots read so far, not means, so it must not be shown.
bool readDirection(OnCard layer, const Mac& station, std::uint16_t type, DirectionQuality& out,
                   int& roundTrips) {
  out = DirectionQuality{};
  out.bitsPerCarrier.assign(mme::kCarrierCount, 0.0);
  // Starts at one because only the answer for slot 0 tells how many slots are in use.
  std::size_t slots = 1;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    Buffer buffer{};
    const std::size_t length = mme::encodeToneMapRequest(sourceOf(layer), mme::kAvLocalAddress, buffer, type,
                                                         station, static_cast<std::uint8_t>(slot));
    const auto answer = askOnCard(layer, std::span(buffer.data(), length));
    mme::ToneMap map;
    // An answer for another slot would be averaged twice, and a count of zero would make the
    // divisions below divide by zero.
    if (mme::decodeToneMap(answer, static_cast<std::uint16_t>(type | mme::kConfirmBit), map) != mme::DecodeStatus::Ok ||
        map.status != 0 || map.slot != slot || map.toneMapsInUse == 0)
      return false;
    ++roundTrips;
    if (slot == 0) slots = map.toneMapsInUse;  // at most kMaxToneMapSlots: the decoder refuses more
    for (std::size_t i = 0; i < mme::kCarrierCount; ++i) out.bitsPerCarrier[i] += map.bits[i];
    out.rateMbps += map.rateMbps();
  }
  double total = 0;
  std::size_t used = 0;
  for (double& bits : out.bitsPerCarrier) {
    bits /= static_cast<double>(slots);
    total += bits;
    // Idle carriers stay out of the average: means of 6, 2 and 0 bits give 8 / 2 = 4.
    used += bits > 0 ? 1 : 0;
  }
  out.slotCount = static_cast<int>(slots);
  out.rateMbps /= static_cast<double>(slots);
  out.averageBits = used == 0 ? 0.0 : total / static_cast<double>(used);
  return true;
}

}  // namespace

LinkQualityRead readLinkQuality(mme::MessageLayer& onLayer, int card, const Mac& station,
                                const StopFn& stopRequested) {
  const OnCard layer{onLayer, card, stopRequested};
  LinkQualityRead read;
  LinkQuality& q = read.quality;
  q.station = station;
  auto stopped = [&] {
    read.stopped = stopRequested && stopRequested();
    return read.stopped;
  };
  if (!readDirection(layer, station, mme::kMsgToneMapTx, q.transmit, q.roundTrips)) {
    if (stopped()) return read;
    read.error = "The local adapter gave no transmit tone map for " + formatMac(station) +
                 ". Is the station on the same network, and is it on?";
    return read;
  }
  if (!readDirection(layer, station, mme::kMsgToneMapRx, q.receive, q.roundTrips)) {
    if (stopped()) return read;
    read.error = "The local adapter gave no receive tone map for " + formatMac(station) + ".";
    return read;
  }
  Buffer buffer{};
  const std::size_t length = mme::encodeLinkStatsRequest(sourceOf(layer), mme::kAvLocalAddress, buffer, station);
  mme::LinkStats stats;
  if (mme::decodeLinkStats(askOnCard(layer, std::span(buffer.data(), length)), stats) ==
          mme::DecodeStatus::Ok &&
      stats.status == 0) {
    q.countersRead = true;
    q.counters = stats.counters;
    ++q.roundTrips;
  }
  // A stop during the counters' exchange also leaves ok false, though both tone maps were read.
  if (stopped()) return read;
  read.ok = true;
  return read;
}

}  // namespace corvane::diagnostics
