// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/capture_protocol.h"

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace corvane::link::helper {

namespace {

// Turns requests and replies into the bytes of one datagram and back. The encode functions for
// payloads build the part after the header; encode() puts type and handle in front, and decode()
// splits them off again, leaving the payload for the reader that matches the type. Each reader
// takes its fields in exactly the order its writer put them, so a change on one side needs the
// same change on the other. A short read only marks the ByteReader as failed: readers carry on and
// reject the payload at the end through complete().
constexpr std::size_t kMaxTextLength = 4096;  // interface names, descriptions, error texts

// Writes a 16-bit byte count, then the bytes without a terminator. Longer text is cut, not
// refused: 5000 bytes go out as a count of 4096 and the first 4096 bytes.
void writeText(ByteWriter& out, const std::string& text) {
  const std::size_t n = text.size() < kMaxTextLength ? text.size() : kMaxTextLength;
  out.le16(static_cast<std::uint16_t>(n));
  out.bytes(text.data(), n);
}

std::string readText(ByteReader& in) {
  const std::size_t n = in.le16();
  // Checked before the string is allocated, so a count of 60000 in a 10-byte payload allocates
  // nothing. Failing the reader matters: the empty string returned here would otherwise pass for a
  // real empty text.
  if (n > in.remaining()) {
    in.skip(n);  // fails the reader
    return {};
  }
  std::string text(n, '\0');
  in.bytes(text.data(), n);
  return text;
}

// The reader consumed the whole payload without a short read.
bool complete(const ByteReader& in) { return in.ok() && in.remaining() == 0; }

}  // namespace

// The handle goes out low byte first: Close for handle 7 with no payload is 06 07 00 00 00.
std::vector<std::uint8_t> encode(MessageType type, std::uint32_t handle, std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kHeaderSize + payload.size());
  ByteWriter out(bytes);
  out.u8(static_cast<std::uint8_t>(type));
  out.le32(handle);
  out.bytes(payload.data(), payload.size());
  return bytes;
}

std::optional<Message> decode(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kHeaderSize) return std::nullopt;
  ByteReader in(datagram);
  Message message;
  // The type byte is not checked against the enumerators, so a caller's switch needs a default
  // branch. A datagram of exactly five bytes is valid and gives an empty payload.
  message.type = static_cast<MessageType>(in.u8());
  message.handle = in.le32();
  message.payload.assign(datagram.begin() + kHeaderSize, datagram.end());
  return message;
}

std::vector<std::uint8_t> encodeOpenRequest(const OpenRequest& request) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  writeText(out, request.name);
  out.le32(static_cast<std::uint32_t>(request.params.snapLength));
  out.u8(request.params.promiscuous ? 1 : 0);
  out.le32(static_cast<std::uint32_t>(request.params.timeoutMs));
  out.u8(request.params.immediate ? 1 : 0);
  out.u8(request.params.nonBlocking ? 1 : 0);
  return bytes;
}

std::optional<OpenRequest> decodeOpenRequest(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  OpenRequest request;
  request.name = readText(in);
  // Read as signed, so a negative value survives the trip. No range is enforced here; the helper
  // replaces a snap length outside 1 to 65535 when it opens the card.
  request.params.snapLength = in.le32s();
  request.params.promiscuous = in.u8() != 0;
  request.params.timeoutMs = in.le32s();
  request.params.immediate = in.u8() != 0;
  request.params.nonBlocking = in.u8() != 0;
  if (!complete(in)) return std::nullopt;
  return request;
}

std::vector<std::uint8_t> encodeOpenReply(const OpenReply& reply) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.u8(static_cast<std::uint8_t>(reply.outcome));
  writeText(out, reply.text);
  writeText(out, reply.warning);
  return bytes;
}

std::optional<OpenReply> decodeOpenReply(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  OpenReply reply;
  const std::uint8_t outcome = in.u8();
  // Checked before the cast so that no unnamed outcome gets out. This relies on Refused staying
  // the highest enumerator.
  if (outcome > static_cast<std::uint8_t>(OpenOutcome::Refused)) return std::nullopt;
  reply.outcome = static_cast<OpenOutcome>(outcome);
  reply.text = readText(in);
  reply.warning = readText(in);
  if (!complete(in)) return std::nullopt;
  return reply;
}

std::vector<std::uint8_t> encodeDevicesReply(const DevicesReply& reply) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.u8(reply.ok ? 1 : 0);
  writeText(out, reply.error);
  // The same limit the reader enforces, so a longer list is cut to its first 64 entries instead of
  // being rejected whole. The interface index is not sent and stays 0 on the reading side.
  const std::size_t count = reply.devices.size() < kMaxDevices ? reply.devices.size() : kMaxDevices;
  out.le16(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    writeText(out, reply.devices[i].name);
    writeText(out, reply.devices[i].description);
  }
  return bytes;
}

std::optional<DevicesReply> decodeDevicesReply(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  DevicesReply reply;
  reply.ok = in.u8() != 0;
  reply.error = readText(in);
  const std::size_t count = in.le16();
  if (count > kMaxDevices) return std::nullopt;
  // Stops at the first short read, so a count larger than the data does not fill the list with
  // empty devices.
  for (std::size_t i = 0; i < count && in.ok(); ++i) {
    CaptureDevice device;
    device.name = readText(in);
    device.description = readText(in);
    reply.devices.push_back(std::move(device));
  }
  if (!complete(in)) return std::nullopt;
  return reply;
}

std::vector<std::uint8_t> encodeStatusReply(const StatusReply& reply) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.u8(reply.ok ? 1 : 0);
  writeText(out, reply.text);
  return bytes;
}

std::optional<StatusReply> decodeStatusReply(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  StatusReply reply;
  reply.ok = in.u8() != 0;
  reply.text = readText(in);
  if (!complete(in)) return std::nullopt;
  return reply;
}

std::vector<std::uint8_t> encodeMacReply(const std::optional<Mac>& mac) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.u8(mac ? 1 : 0);
  // An address is written even when there is none, which keeps the payload's length fixed; the
  // flag before it tells the two cases apart.
  out.mac(mac.value_or(kZeroMac));
  return bytes;
}

std::optional<std::optional<Mac>> decodeMacReply(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  const bool present = in.u8() != 0;
  const Mac mac = in.mac();
  if (!complete(in)) return std::nullopt;
  // Both branches spell out the inner type: a plain std::nullopt would empty the outer optional
  // and report a malformed payload instead of a missing address.
  return present ? std::optional<Mac>(mac) : std::optional<Mac>();
}

std::vector<std::uint8_t> encodeText(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  writeText(out, text);
  return bytes;
}

std::optional<std::string> decodeText(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  std::string text = readText(in);
  if (!complete(in)) return std::nullopt;
  return text;
}

std::vector<std::uint8_t> encodeFilter(std::span<const FilterInstruction> program) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  const std::size_t count = program.size() < kMaxFilterLength ? program.size() : kMaxFilterLength;
  out.le16(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    // Eight bytes per instruction, so the seven-instruction capture filter takes 2 + 7 * 8 = 58
    // bytes.
    out.le16(program[i].code);
    out.u8(program[i].jt);
    out.u8(program[i].jf);
    out.le32(program[i].k);
  }
  return bytes;
}

std::optional<std::vector<FilterInstruction>> decodeFilter(std::span<const std::uint8_t> payload) {
  ByteReader in(payload);
  const std::size_t count = in.le16();
  // An empty program is refused, and the upper bound comes before reserve() so that the count
  // alone cannot claim more than 4096 entries.
  if (count == 0 || count > kMaxFilterLength) return std::nullopt;
  std::vector<FilterInstruction> program;
  program.reserve(count);
  for (std::size_t i = 0; i < count && in.ok(); ++i) {
    FilterInstruction instruction{};
    instruction.code = in.le16();
    instruction.jt = in.u8();
    instruction.jf = in.u8();
    instruction.k = in.le32();
    program.push_back(instruction);
  }
  if (!complete(in)) return std::nullopt;
  return program;
}

}  // namespace corvane::link::helper
