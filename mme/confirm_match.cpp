// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/confirm_match.h"

#include <algorithm>
#include <array>

#include "mme/frame_layout.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

namespace {

using Frame = std::span<const std::uint8_t>;

// Where a transfer request and its confirmation name the chunk: the request's
// field at requestAt, the confirmation's at confirmAt, width bytes.
struct ChunkField {
  // Both offsets count from the start of the frame: a read's length is at 22 in the request and 26
  // in the confirmation.
  std::size_t requestAt;
  std::size_t confirmAt;
  std::size_t width;
};
// Read module: module, length, offset; the confirmation has three bytes more before them.
constexpr std::array<ChunkField, 3> kReadFields{{{20, 24, 1}, {22, 26, 2}, {24, 28, 4}}};
// Write module: module, length, offset.
constexpr std::array<ChunkField, 3> kWriteFields{{{20, 21, 1}, {22, 23, 2}, {24, 25, 4}}};
// Write memory: address, length.
constexpr std::array<ChunkField, 2> kMemoryFields{{{20, 21, 4}, {24, 25, 4}}};

bool sameField(Frame request, Frame confirm, const ChunkField& field) {
  // A frame too short for the field counts as a mismatch. The read offset needs 28 request bytes
  // and 32 confirmation bytes.
  if (request.size() < field.requestAt + field.width || confirm.size() < field.confirmAt + field.width)
    return false;
  // Raw bytes are compared, which is enough because both frames carry the field in the same byte
  // order.
  return std::equal(request.begin() + static_cast<std::ptrdiff_t>(field.requestAt),
                    request.begin() + static_cast<std::ptrdiff_t>(field.requestAt + field.width),
                    confirm.begin() + static_cast<std::ptrdiff_t>(field.confirmAt));
}

template <std::size_t N>
bool sameChunk(Frame request, Frame confirm, const std::array<ChunkField, N>& fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [&](const ChunkField& field) { return sameField(request, confirm, field); });
}

struct Header {
  Mac destination{};
  Mac source{};
  std::uint16_t etherType = 0;
  std::uint8_t version = 0;
  std::uint16_t type = 0;
  std::array<std::uint8_t, 3> oui{};
  bool ok = false;
};

// Reads straight through and checks once at the end, so a frame needs 20 bytes to be ok, standard
// messages included. Callers must test ok before using the other fields.
Header readHeader(Frame frame) {
  Header header;
  ByteReader reader(frame);
  header.destination = reader.mac();
  header.source = reader.mac();
  header.etherType = reader.be16();
  header.version = reader.u8();
  header.type = reader.le16();
  reader.bytes(header.oui.data(), header.oui.size());
  header.ok = reader.ok() && header.etherType == kEtherTypeHomePlugAv;
  return header;
}

bool fromDeviceAsked(const Header& request, const Header& confirm, const Mac& localDevice) {
  const Mac& card = request.source;
  // Frames the card sent itself and group source addresses are ruled out first, whatever the
  // destination was.
  if (confirm.source == card || isGroupAddress(confirm.source)) return false;
  // The device replies from its own address, not the alias, so the alias must be handled before
  // the plain comparison below, which would reject the reply.
  if (request.destination == kAvLocalAddress) return localDevice == kZeroMac || confirm.source == localDevice;
  if (isGroupAddress(request.destination)) return true;
  return confirm.source == request.destination;
}

}  // namespace

std::uint16_t avRequestType(Frame request) {
  const Header header = readHeader(request);
  return header.ok ? header.type : 0;
}

bool answersRequest(Frame request, Frame confirm, const Mac& localDevice) {
  const Header asked = readHeader(request);
  const Header answer = readHeader(confirm);
  if (!asked.ok || !answer.ok) return false;
  // A read request 0xA024 is answered only by 0xA025.
  if (answer.type != (asked.type | kConfirmBit) || answer.version != asked.version) return false;
  // Standard messages carry no vendor identifier there.
  if (asked.version == kAvMessageVersion && answer.oui != asked.oui) return false;
  if (answer.destination != asked.source || !fromDeviceAsked(asked, answer, localDevice)) return false;
  // Chunks of one transfer share the same header values. Without this check, a late confirmation
  // for offset 1,024 would pass as the answer to the request for offset 2,048.
  switch (asked.type) {
    case kMsgReadModule: return sameChunk(request, confirm, kReadFields);
    case kMsgWriteModule: return sameChunk(request, confirm, kWriteFields);
    case kMsgWriteMemory: return sameChunk(request, confirm, kMemoryFields);
    default: return true;
  }
}

}  // namespace corvane::mme
