// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Encoders of the HomePlug AV vendor requests. Each writes into the caller's
// buffer (its size is the capacity; a span without data is a missing buffer)
// and returns the message length, or 0 with a code in the error indicator:
// 14 missing buffer, 22 refused value, 34 buffer too small.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mme/frame_layout.h"
#include "mme/pending_request.h"
#include "platform/mac.h"

namespace corvane::mme {

// Bytes 0-13; returns 14. Too small: the buffer is zeroed, code 34, 0.
std::size_t buildAvHeader(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer);
// Bytes 14-19, written at the start of `buffer` (which begins at frame byte
// 14); returns 6. Too small: the buffer is zeroed, code 34, 0.
std::size_t buildAvMmeHeader(std::uint16_t messageType, std::span<std::uint8_t> buffer);

std::size_t encodeGetVersion(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer);
std::size_t encodeNetworkInfo(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer);
std::size_t encodeReadConfigBlock(const Mac& source, const Mac& destination,
                                  std::span<std::uint8_t> buffer);

// Restart the addressed adapter; restore the local adapter's factory settings.
std::size_t encodeResetDevice(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer);
std::size_t encodeFactoryDefaults(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer);

// The tone map of one slot of the link to `peer`: kMsgToneMapTx for the
// direction towards the peer, kMsgToneMapRx for the one from it; any other
// type is refused (22).
std::size_t encodeToneMapRequest(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer,
                                 std::uint16_t type, const Mac& peer, std::uint8_t slot);
// The transmit and receive counters of the ordinary-traffic link to `peer`.
std::size_t encodeLinkStatsRequest(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer,
                                   const Mac& peer);
// The standard discover-list request (stations and networks the adapter hears).
std::size_t encodeDiscoverList(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer);

struct SetKeyArguments {
  Key16 networkMembershipKey{};
  std::uint8_t keyProtection = kKeyProtectionNone;  // 0x00 or 0x0F; others are refused
  Mac device{};                                     // the device that is to take the key
  Key16 deviceAccessKey{};
};
std::size_t encodeSetKey(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer,
                         const SetKeyArguments& key);

// Builds the frame of a pending request and consumes it (even when building
// fails). Nothing pending: 0, no code, buffer untouched.
std::size_t buildPendingRequest(PendingRequest& request, std::span<std::uint8_t> buffer);

}  // namespace corvane::mme
