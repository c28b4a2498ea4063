// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/av_encoders.h"

#include <algorithm>

#include "mme/error_indicator.h"

namespace corvane::mme {

namespace {

// Tests the pointer, not the size: an empty span over real memory passes here and fails later as
// too small.
bool missing(std::span<std::uint8_t> buffer) { return buffer.data() == nullptr; }

void zero(std::span<std::uint8_t> buffer) { std::fill(buffer.begin(), buffer.end(), 0); }

// High byte first, as Ethernet carries its type field: 0x1234 becomes 12 34.
void putBe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

// Low byte first, as the message type is sent: 0xA001 becomes 01 A0.
void putLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Steps shared by the encoders of a fixed 64-byte message: both headers,
// then the body zero-filled. False leaves the code of the step that failed.
bool startMessage(const Mac& source, const Mac& destination, std::uint16_t type,
                  std::span<std::uint8_t> buffer) {
  // Must come before the header builders, which would report a null buffer as too small instead of
  // missing.
  if (missing(buffer)) {
    setLastError(kErrorMissing);
    return false;
  }
  // Each builder checks its own part and sets the error code itself.
  if (buildAvHeader(source, destination, buffer) == 0) return false;
  if (buildAvMmeHeader(type, buffer.subspan(kEthernetHeaderLength)) == 0) return false;
  // Both headers are already written when this fails, so callers must go by the result, not by the
  // buffer's content.
  if (buffer.size() < kAvMinMessageLength) {
    setLastError(kErrorTooSmall);
    return false;
  }
  // Clears only up to the minimum length; bytes of a larger buffer beyond it keep their old
  // content.
  std::fill(buffer.begin() + kAvBodyOffset, buffer.begin() + kAvMinMessageLength, 0);
  return true;
}

std::size_t encodeEmpty(const Mac& source, const Mac& destination, std::uint16_t type,
                        std::span<std::uint8_t> buffer) {
  return startMessage(source, destination, type, buffer) ? kAvMinMessageLength : 0;
}

}  // namespace

void PendingRequest::setFixedBody(std::span<const std::uint8_t> body) {
  // Cleared first so that a shorter body leaves no bytes of an earlier one. A body longer than
  // kFixedBodySize is cut without an error. It must not point into fixedBody itself, which is
  // wiped before the copy.
  fixedBody.fill(0);
  fixedLength = static_cast<std::uint32_t>(std::min(body.size(), kFixedBodySize));
  std::copy_n(body.begin(), fixedLength, fixedBody.begin());
}

std::size_t buildAvHeader(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer) {
  if (buffer.size() < kEthernetHeaderLength) {
    zero(buffer);
    setLastError(kErrorTooSmall);
    return 0;
  }
  // On the wire the destination comes first, the reverse of the parameter order.
  std::copy(destination.begin(), destination.end(), buffer.begin() + kDestinationOffset);
  std::copy(source.begin(), source.end(), buffer.begin() + kSourceOffset);
  putBe16(buffer.data() + kEtherTypeOffset, kEtherTypeHomePlugAv);
  return kEthernetHeaderLength;
}

std::size_t buildAvMmeHeader(std::uint16_t messageType, std::span<std::uint8_t> buffer) {
  if (buffer.size() < kAvMmeHeaderLength) {
    zero(buffer);
    setLastError(kErrorTooSmall);
    return 0;
  }
  // The buffer here begins at the version byte while the constants count from the start of the
  // frame, hence the subtraction: the type lands at 1 and the vendor identifier at 3.
  constexpr std::size_t kTypeAt = kAvTypeOffset - kAvVersionOffset;
  constexpr std::size_t kOuiAt = kAvOuiOffset - kAvVersionOffset;
  buffer[0] = kAvMessageVersion;
  putLe16(buffer.data() + kTypeAt, messageType);
  std::copy(kIntellonOui.begin(), kIntellonOui.end(), buffer.begin() + kOuiAt);
  return kAvMmeHeaderLength;
}

std::size_t encodeGetVersion(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer) {
  // The request has no arguments, so its body stays all zero. As with the other encoders, the
  // result is the frame length, or 0 with the reason in the last error.
  return encodeEmpty(source, destination, kMsgGetVersion, buffer);
}

std::size_t encodeNetworkInfo(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer) {
  return encodeEmpty(source, destination, kMsgNetworkInfo, buffer);
}

std::size_t encodeReadConfigBlock(const Mac& source, const Mac& destination,
                                  std::span<std::uint8_t> buffer) {
  return encodeEmpty(source, destination, kMsgReadConfigBlock, buffer);
}

std::size_t encodeResetDevice(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer) {
  return encodeEmpty(source, destination, kMsgResetDevice, buffer);
}

std::size_t encodeFactoryDefaults(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer) {
  return encodeEmpty(source, destination, kMsgFactoryDefaults, buffer);
}

std::size_t encodeToneMapRequest(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer,
                                 std::uint16_t type, const Mac& peer, std::uint8_t slot) {
  // Checked before anything is written, so a wrong type leaves the buffer untouched.
  if (type != kMsgToneMapTx && type != kMsgToneMapRx) {
    setLastError(kErrorRefused);
    return 0;
  }
  if (!startMessage(source, destination, type, buffer)) return 0;
  std::copy(peer.begin(), peer.end(), buffer.begin() + kToneMapPeerOffset);
  buffer[kToneMapSlotOffset] = slot;
  return kAvMinMessageLength;
}

std::size_t encodeLinkStatsRequest(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer,
                                   const Mac& peer) {
  if (!startMessage(source, destination, kMsgLinkStats, buffer)) return 0;
  // startMessage() has zeroed the body, so only the fields that carry a value are set.
  buffer[kLinkStatsControlOffset] = kLinkStatsRead;
  buffer[kLinkStatsDirectionOffset] = kLinkStatsBothWays;
  buffer[kLinkStatsLinkIdOffset] = kLinkStatsDataPriority;
  std::copy(peer.begin(), peer.end(), buffer.begin() + kLinkStatsPeerOffset);
  return kAvMinMessageLength;
}

std::size_t encodeDiscoverList(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer) {
  // Writes a vendor header first; the lines below then turn it into a standard one, so they must
  // follow this call.
  if (!startMessage(source, destination, kMsgDiscoverList, buffer)) return 0;
  // A standard message: its own version, no vendor identifier, fragment fields zero (unfragmented).
  buffer[kAvVersionOffset] = kAvStandardVersion;
  // Overwrites the vendor identifier that startMessage() put there. The fill ends where the
  // already zeroed body begins.
  std::fill(buffer.begin() + kAvFragmentOffset, buffer.begin() + kAvBodyOffset, 0);
  return kAvMinMessageLength;
}

std::size_t encodeSetKey(const Mac& source, const Mac& destination, std::span<std::uint8_t> buffer,
                         const SetKeyArguments& key) {
  if (!startMessage(source, destination, kMsgSetKey, buffer)) return 0;
  buffer[kSetKeyMarkerOffset] = kSetKeyMarker;
  // Tested before the keys are copied, so a refused request puts no key bytes into the buffer. The
  // headers and marker are written by then, and the 0 returned tells the caller not to send them.
  if (key.keyProtection != kKeyProtectionWithDak && key.keyProtection != kKeyProtectionNone) {
    setLastError(kErrorRefused);
    return 0;
  }
  auto at = [&](std::size_t offset) { return buffer.begin() + static_cast<std::ptrdiff_t>(offset); };
  std::copy(key.networkMembershipKey.begin(), key.networkMembershipKey.end(), at(kSetKeyNmkOffset));
  buffer[kSetKeyProtectionOffset] = key.keyProtection;
  std::copy(key.device.begin(), key.device.end(), at(kSetKeyDeviceOffset));
  std::copy(key.deviceAccessKey.begin(), key.deviceAccessKey.end(), at(kSetKeyDakOffset));
  return kAvMinMessageLength;
}

std::size_t buildPendingRequest(PendingRequest& request, std::span<std::uint8_t> buffer) {
  if (missing(buffer)) {
    setLastError(kErrorMissing);
    return 0;
  }
  // Nothing to send is not an error: 0 is returned and the last error is left as it was.
  if (!request.pending) return 0;
  // Cleared before the remaining checks, so a request that fails one of them is dropped rather
  // than tried again. Only a null buffer, caught above, leaves it pending.
  request.pending = false;
  // Both lengths are plain fields; a larger value would make the copies below read past the
  // arrays.
  if (request.fixedLength > PendingRequest::kFixedBodySize ||
      request.trailerLength > PendingRequest::kTrailerSize) {
    setLastError(kErrorRefused);
    return 0;
  }
  if (request.dataLength != 0 && request.data == nullptr) {
    setLastError(kErrorMissing);
    return 0;
  }
  const std::size_t length =
      kAvHeaderLength + request.fixedLength + std::size_t{request.dataLength} + request.trailerLength;
  // Short messages are padded to the minimum: a 20-byte header and a 1-byte body make 21 bytes,
  // sent as 64. With 100 body bytes the frame is 120 long and gets no padding.
  const std::size_t frameLength = std::max(length, kAvMinMessageLength);
  if (buffer.size() < frameLength) {
    setLastError(kErrorTooSmall);
    return 0;
  }
  // The size check above covers both headers, so neither builder can fail and their results are
  // not needed.
  buildAvHeader(request.source, request.destination, buffer);
  buildAvMmeHeader(request.messageType, buffer.subspan(kEthernetHeaderLength));
  auto out = buffer.begin() + kAvHeaderLength;
  // Each copy returns the position after its last byte, which places fixed part, data and trailer
  // back to back, with absent parts taking no room.
  out = std::copy_n(request.fixedBody.begin(), request.fixedLength, out);
  if (request.dataLength != 0) out = std::copy_n(request.data, request.dataLength, out);
  out = std::copy_n(request.trailer.begin(), request.trailerLength, out);
  // Fills the padding; for a frame at or above the minimum the range is empty.
  std::fill(out, buffer.begin() + static_cast<std::ptrdiff_t>(frameLength), 0);
  return frameLength;
}

}  // namespace corvane::mme
