// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/message_layer.h"

#include <array>
#include <cstdio>

namespace corvane::mme {

// Sends HomePlug AV requests on the card that the discovery hooks name at the moment of the call.
// The two standard requests are encoded into a local buffer and go through sendRequest, while the
// transfer's pending request is only built into the caller's buffer.
MessageLayer::MessageLayer(link::Link& link) : link_(link) {}

// Null falls back to the built-in object, so hooks_ can be dereferenced without a check.
void MessageLayer::setHooks(DiscoveryHooks* hooks) { hooks_ = hooks ? hooks : &defaultHooks_; }

bool MessageLayer::sendOnCurrentCard(const std::uint8_t* frame, std::size_t length) {
  return link_.sendFrame(hooks_->currentCard(), frame, static_cast<std::uint16_t>(length));
}

bool MessageLayer::sendAvFrame(std::span<const std::uint8_t> frame) {
  return sendRequest(hooks_->currentCard(), frame);
}

std::size_t MessageLayer::buildPendingRequest(std::span<std::uint8_t> buffer) {
  return mme::buildPendingRequest(transfer_.pending, buffer);
}

bool MessageLayer::sendAvRequest(const Mac& destination, std::uint16_t messageType) {
  std::array<std::uint8_t, kAvRequestBufferSize> buffer{};
  const Mac& source = link_.cardMac(hooks_->currentCard());
  std::size_t length = 0;
  if (messageType == kMsgGetVersion) length = encodeGetVersion(source, destination, buffer);
  else if (messageType == kMsgNetworkInfo) length = encodeNetworkInfo(source, destination, buffer);
  // Length is still 0 for a type other than the two above, so nothing is sent.
  if (length == 0) {
    std::fputs("something wrong in IHAPI_GETVERSION \n", stdout);
    return false;
  }
  return sendRequest(hooks_->currentCard(), std::span(buffer.data(), length));
}

}  // namespace corvane::mme
