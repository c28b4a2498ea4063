// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which frame answers a HomePlug AV request. A confirmation answers a
// request only when it is that request's confirmation type (same message
// version and, for vendor messages, the same OUI), is addressed to the card
// that sent the request, and comes from the device asked: the request's
// destination, or for the local-device alias the card's local device (any
// single device but the card while that is not known yet), or any device
// but the card for a group address. Module reads and writes also name the
// same module, offset and length as the request (memory writes the same
// address and length). Anything else, a repeated or late confirmation
// included, answers nothing.
#include <cstdint>
#include <span>

#include "platform/mac.h"

namespace corvane::mme {

// request: the frame as sent. localDevice: the card's local device, zero when unknown.
bool answersRequest(std::span<const std::uint8_t> request, std::span<const std::uint8_t> confirm,
                    const Mac& localDevice);

// The message type of an AV request frame; 0 for a frame too short or not AV.
std::uint16_t avRequestType(std::span<const std::uint8_t> request);

}  // namespace corvane::mme
