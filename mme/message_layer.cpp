// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/message_layer.h"

#include <array>
#include <cstdio>

namespace corvane::mme {

// Sends HomePlug AV requests on the card that the discovery hooks name at the moment of the call.
// The two standard requests are encoded into a local buffer and go through sendRequest, while the
// transfer's pending request is only built into the caller's buffer.
MessageLayer::MessageLayer(link::Link& link) : link_(link) {}

bool MessageLayer::sendAvFrame(int card, std::span<const std::uint8_t> frame) { return sendRequest(card, frame); }

std::size_t MessageLayer::buildPendingRequest(std::span<std::uint8_t> buffer) {
  return mme::buildPendingRequest(transfer_.pending, buffer);
}

bool MessageLayer::sendAvRequest(int card, const Mac& destination, std::uint16_t messageType) {
  std::array<std::uint8_t, kAvRequestBufferSize> buffer{};
  const Mac& source = link_.cardMac(card);
  std::size_t length = 0;
  if (messageType == kMsgGetVersion) length = encodeGetVersion(source, destination, buffer);
  else if (messageType == kMsgNetworkInfo) length = encodeNetworkInfo(source, destination, buffer);
  if (length == 0) {
    std::fputs("something wrong in IHAPI_GETVERSION \n", stdout);
    return false;
  }
  return sendRequest(card, std::span(buffer.data(), length));
}

}  // namespace corvane::mme
