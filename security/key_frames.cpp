// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/key_frames.h"

#include "mme/frame_layout.h"
#include "platform/byte_writer.h"

namespace corvane::security {

namespace {

// Lays out the frames that set keys and local parameters, byte by byte, and returns them without
// sending. Each one starts with the common header, followed by its entries, and the entry count in
// the header has to match what is written after it. The writer appends to the vector it was given,
// so the order of the calls is the order on the wire.
constexpr std::uint8_t kWrapperMarker = 1;  // wrapper data byte 0; byte 1 is zero

void header(ByteWriter& out, const Mac& source, const Mac& destination, std::uint8_t entries) {
  // The destination goes first on the wire, the reverse of the parameter order. The header takes 6
  // + 6 + 2 + 1 = 15 bytes.
  out.mac(destination);
  out.mac(source);
  out.be16(mme::kEtherTypeHomePlug);
  out.u8(entries);
}

// Type, length, slot, then the 8 key bytes.
void setKeyEntry(ByteWriter& out, std::uint8_t slot, const KeyBlock& key) {
  out.u8(mme::kEntrySetKey);
  out.u8(kSetKeyEntryLength);
  out.u8(slot);
  out.bytes(key.data(), kHp1KeyLength);
}

void localParametersEntry(ByteWriter& out, const LocalParameters& parameters) {
  out.u8(mme::kEntryLocalParameters);
  out.u8(kLocalParametersEntryLength);
  out.u8(parameters.a);
  out.u8(parameters.b);
  out.u8(parameters.c);
}

}  // namespace

std::vector<std::uint8_t> makeKeySlotFrame(const Mac& source, const Mac& destination, std::uint8_t slot,
                                           const KeyBlock& key, const LocalParameters* parameters) {
  std::vector<std::uint8_t> frame;
  ByteWriter out(frame);
  // The count must follow the same condition as the optional entry below; a mismatch would
  // announce an entry that is not there or hide one that is.
  header(out, source, destination, parameters ? 2 : 1);
  setKeyEntry(out, slot, key);
  if (parameters) localParametersEntry(out, *parameters);
  // Pads to the fixed length. Header and key entry take 15 + 11 = 26 bytes, and the parameters 5
  // more. The subtraction is unsigned, so the entries must never outgrow kKeySlotFrameLength, or
  // the result would wrap to a huge count.
  out.zeros(kKeySlotFrameLength - frame.size());
  return frame;
}

std::vector<std::uint8_t> makeLocalParametersFrame(const Mac& source, const LocalParameters& parameters) {
  std::vector<std::uint8_t> frame;
  ByteWriter out(frame);
  header(out, source, kBroadcastMac, 1);
  localParametersEntry(out, parameters);
  return frame;
}

std::vector<std::uint8_t> makeTurboLocalKeyFrame(const Mac& source, const Mac& localDevice, const KeyBlock& key) {
  std::vector<std::uint8_t> frame;
  ByteWriter out(frame);
  header(out, source, localDevice, 1);
  setKeyEntry(out, kTurboKeySlot, key);
  return frame;
}

std::vector<std::uint8_t> makeTurboWrappedKeyFrame(const Mac& source, const KeyBlock& deviceKey,
                                                   const KeyBlock& networkKey) {
  std::vector<std::uint8_t> frame;
  ByteWriter out(frame);
  header(out, source, kBroadcastMac, 1);
  out.u8(mme::kEntryWrapper);
  out.u8(kWrapperEntryLength);
  out.u8(kWrapperMarker);
  out.u8(0);
  // The device's key belongs to the wrapper and the network key to the entry inside it; swapping
  // them would deliver the wrong key.
  out.bytes(deviceKey.data(), kHp1KeyLength);
  // The wrapped frame: EtherType, entry count, the set-key entry.
  out.be16(mme::kEtherTypeHomePlug);
  // This count covers only the wrapped entry; the outer header counts the whole wrapper as one.
  // The inner frame carries no addresses of its own.
  out.u8(1);
  setKeyEntry(out, kTurboKeySlot, networkKey);
  return frame;
}

}  // namespace corvane::security
