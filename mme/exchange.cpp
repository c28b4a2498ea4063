// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug AV request/confirmation exchange: every AV request of the
// program is sent and answered here.
//
// The waits' rule: every loop that waits on a device has two bounds, a count
// (frames taken per wait, requests per transfer) and a time (a deadline read
// on the Link's clock). A wait blocks on the card's capture until a frame
// comes or its deadline passes and returns the moment the answer arrives.
#include <algorithm>
#include <array>

#include "mme/confirm_match.h"
#include "mme/message_layer.h"

namespace corvane::mme {

bool Exchange::accepted(const AvResult& result) const {
  return answered() && decoded == 0 && (result.valid() || result.status() == 0);
}

bool MessageLayer::takeFrame(int card, std::vector<std::uint8_t>& frame) {
  const link::LastFrame* taken = link_.receiveFrame(card);
  if (!taken) return false;
  frame.assign(taken->bytes.begin(), taken->bytes.begin() + taken->length);
  link_.noteSourceCard(card);
  return true;
}

void MessageLayer::setAside(int card, const std::vector<std::uint8_t>& frame) {
  if (setAside_.size() < kMaxSetAside) setAside_.push_back({card, frame});
}

std::vector<SetAsideFrame> MessageLayer::takeSetAside() {
  std::vector<SetAsideFrame> frames;
  frames.swap(setAside_);
  return frames;
}

bool MessageLayer::sendRequest(int card, std::span<const std::uint8_t> request) {
  std::vector<std::uint8_t> stale;
  // Bounded by a count beyond the capture's capacity: a flood cannot hold the caller here.
  for (int taken = 0; taken < kMaxFramesPerWait && takeFrame(card, stale); ++taken) setAside(card, stale);
  requestCard_ = card;
  request_.assign(request.begin(), request.end());
  return link_.sendFrame(card, request.data(), static_cast<std::uint16_t>(request.size()));
}

Exchange MessageLayer::awaitAnswer(unsigned waitMs, AvResult& result, const ExchangeOptions& options) {
  Clock& clock = link_.clock();
  const std::uint64_t deadline = clock.nowMs() + waitMs;
  std::vector<std::uint8_t> frame;
  for (int taken = 0; taken < kMaxFramesPerWait;) {
    if (takeFrame(requestCard_, frame)) {
      ++taken;
      if (answersRequest(request_, frame, options.localDevice)) {
        const int decoded = decodeAvMessage(frame, result);
        // A standard message has no row in the AV decoder: its caller decodes it.
        if (decoded == 0 || avRequestType(request_) == kMsgDiscoverList) {
          lastConfirm_ = frame;
          return {ExchangeOutcome::Answered, decoded};
        }
      }
      setAside(requestCard_, frame);
      if (clock.nowMs() >= deadline) break;
      continue;
    }
    if (options.stopRequested && options.stopRequested()) return {ExchangeOutcome::Stopped, -1};
    if (clock.nowMs() >= deadline) break;
    // A wait that may be stopped looks up now and then; the others block to the deadline.
    const std::uint64_t until = options.stopRequested ? std::min(deadline, clock.nowMs() + kStopCheckMs) : deadline;
    if (!link_.waitForFrame(requestCard_, until) && (until == deadline || !link_.isOpen(requestCard_))) break;
  }
  return {ExchangeOutcome::Silent, -1};
}

Exchange MessageLayer::exchange(int card, std::span<const std::uint8_t> request, unsigned waitMs,
                                AvResult& result, const ExchangeOptions& options) {
  if (!sendRequest(card, request)) return {ExchangeOutcome::NotSent, -1};
  return awaitAnswer(waitMs, result, options);
}

Exchange MessageLayer::exchangePending(int card, unsigned waitMs, AvResult& result,
                                       const ExchangeOptions& options) {
  std::array<std::uint8_t, kAvRequestBufferSize> frame{};
  const std::size_t length = buildPendingRequest(frame);
  if (length == 0) return {ExchangeOutcome::NotSent, -1};
  return exchange(card, std::span(frame.data(), length), waitMs, result, options);
}

bool MessageLayer::waitForConfirm(std::uint16_t requestType, AvResult& result, const Mac& localDevice) {
  if (requestCard_ < 0 || avRequestType(request_) != requestType) return false;
  ExchangeOptions options;
  options.localDevice = localDevice;
  return awaitAnswer(kConfirmWaitMs, result, options).accepted(result);
}

bool MessageLayer::waitForDiscoverList(std::vector<DiscoveredStation>& stations) {
  if (requestCard_ < 0 || avRequestType(request_) != kMsgDiscoverList) return false;
  AvResult ignored;  // a standard message: the AV decoder has no row for it
  if (!awaitAnswer(kConfirmWaitMs, ignored).answered()) return false;
  return decodeDiscoverList(lastConfirm_, stations) == DecodeStatus::Ok;
}

bool MessageLayer::readWholeModule(int card, const Mac& destination, int selector, std::size_t maxBytes,
                                   unsigned chunkWaitMs, unsigned deadlineMs, std::vector<std::uint8_t>& data,
                                   const ExchangeOptions& options) {
  data.clear();
  if (startModuleRead(link_.cardMac(card), destination, selector) != 0) return false;
  Clock& clock = link_.clock();
  const std::uint64_t deadline = clock.nowMs() + deadlineMs;
  const std::size_t chunks = (maxBytes + kTransferChunkSize - 1) / kTransferChunkSize;
  const std::size_t maxRequests = chunks * (1 + kStepRetries);
  bool done = false;
  for (std::size_t request = 0; request < maxRequests && !done; ++request) {
    const std::uint64_t now = clock.nowMs();
    if (now >= deadline) break;
    AvResult confirmation;
    const unsigned waitMs = static_cast<unsigned>(std::min<std::uint64_t>(chunkWaitMs, deadline - now));
    const Exchange exchange = exchangePending(card, waitMs, confirmation, options);
    if (exchange.outcome == ExchangeOutcome::Silent) {
      if (!retryPendingRequest()) break;
      continue;
    }
    if (!exchange.answered() || exchange.decoded != 0) break;
    // A refused chunk comes back with its request pending again while retries last.
    if (!confirmation.valid()) {
      if (confirmation.resultClass() == kClassFinal) break;
      continue;
    }
    const auto chunk = confirmation.chunkData();
    const std::size_t room = maxBytes - std::min(maxBytes, data.size());
    data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(room, chunk.size())));
    done = confirmation.lastChunk();
    // A module longer than the caller takes is not read to its end: no more is asked for.
    if (!done && data.size() >= maxBytes) break;
  }
  clearTransferState();
  if (!done) data.clear();
  return done;
}

bool MessageLayer::retryPendingRequest() {
  if (transfer_.operation == 0 || transfer_.retriesLeft == 0) return false;
  --transfer_.retriesLeft;
  transfer_.pending.pending = true;
  return true;
}

}  // namespace corvane::mme
