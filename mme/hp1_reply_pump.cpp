// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug 1.0 / Turbo reply pump: drains the waiting frames and
// returns the replies it read, for discovery to act on.
#include <algorithm>
#include <array>
#include <cstdio>

#include "mme/hp1_frames.h"
#include "mme/message_layer.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

namespace {

constexpr std::size_t kLocalReadKeyOffset = 19;
// More replies than any network gives in one pass; a flood's beyond it are read but not kept.
constexpr std::size_t kMaxRepliesPerPass = 4096;
constexpr std::size_t kFirmwareTextMax = 64;
constexpr std::size_t kStatsActionOffset = 17;

std::uint8_t byteAt(std::span<const std::uint8_t> frame, std::size_t offset) {
  return offset < frame.size() ? frame[offset] : 0;
}

void note(std::string* text, const char* format, int number) {
  if (!text) return;
  char line[64];
  std::snprintf(line, sizeof line, format, number);
  *text = line;
}

}  // namespace

// A pass takes the frames waiting on every card and returns when none
// waits: it never waits for a frame itself, so that frames arriving as fast
// as they are taken cost their reading only. Bounds: a count of frames and
// its deadline, and a count of the replies it keeps. A caller that expects
// answers waits for them (pumpHp1Replies, or its own wait for the one
// answer it expects).
Hp1Pass MessageLayer::processHp1Replies(const Mac& localDevice, std::string* text) {
  Hp1Pass pass;
  takeHp1Replies(localDevice, text, pass);
  return pass;
}

void MessageLayer::takeHp1Replies(const Mac& localDevice, std::string* text, Hp1Pass& pass) {
  Clock& clock = link_.clock();
  const std::uint64_t deadline = clock.nowMs() + kReplyPumpMs;
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  std::size_t length = 0;
  for (int taken = 0; taken < kMaxFramesPerWait && clock.nowMs() < deadline && link_.receiveAnyCard(buffer, length);
       ++taken) {
    const std::span<const std::uint8_t> frame(buffer.data(), length);
    length = 0;
    ByteReader reader(frame);
    reader.seek(kEtherTypeOffset);
    // An AV frame is dropped; the pass goes on, so that the capture does not fill up with them.
    if (reader.be16() != kEtherTypeHomePlug) {
      pass.handled = false;
      continue;
    }
    Hp1Reply reply;
    reply.card = link_.lastSourceCard();
    if (frame.size() >= kEthernetHeaderLength) reply.source = macFromBytes(frame.data() + kSourceOffset);
    pass.handled = readHp1Frame(frame, meantForCard(frame), localDevice, reply, text);
    const bool inspect = worthInspecting(frame);
    if (reply.kind == Hp1ReplyKind::Inspect && !inspect) continue;
    // The whole frame goes with the replies read from it later, and with those the inspection looks at.
    if (inspect || reply.kind == Hp1ReplyKind::NetworkStats || reply.kind == Hp1ReplyKind::ParameterImage)
      reply.frame.assign(frame.begin(), frame.end());
    if (pass.replies.size() < kMaxRepliesPerPass) pass.replies.push_back(std::move(reply));
  }
}

// A frame that may tell of the card's local device: in the local form (the
// same address twice), or a statistics, status or parameter read reply.
bool MessageLayer::worthInspecting(std::span<const std::uint8_t> frame) const {
  if (frame.size() < kEthernetHeaderLength) return false;
  const Mac destination = macFromBytes(frame.data() + kDestinationOffset);
  const Mac source = macFromBytes(frame.data() + kSourceOffset);
  if (destination == source && destination != kBroadcastMac) return true;
  const std::uint8_t type = byteAt(frame, kHp1EntryTypeOffset);
  return type == kEntryNetworkStats || type == kEntryStatusReply || type == kEntryParameterRead;
}

// A reply to the card (or to a group, or in the local device's own form), from another station.
bool MessageLayer::meantForCard(std::span<const std::uint8_t> frame) const {
  if (frame.size() < kEthernetHeaderLength || fromCard(frame)) return false;
  const Mac& card = link_.cardMac(link_.lastSourceCard());
  const Mac destination = macFromBytes(frame.data() + kDestinationOffset);
  const Mac source = macFromBytes(frame.data() + kSourceOffset);
  return destination == card || isGroupAddress(destination) || destination == source;
}

bool MessageLayer::fromCard(std::span<const std::uint8_t> frame) const {
  return frame.size() >= kEthernetHeaderLength &&
         macFromBytes(frame.data() + kSourceOffset) == link_.cardMac(link_.lastSourceCard());
}

// Replies are collected for the whole period: how many stations answer is
// not known. Bounds: the period's deadline and a count of passes (each pass
// takes what waits, then waits for a frame).
Hp1Pass MessageLayer::pumpHp1Replies(const Mac& localDevice, std::string* text) {
  Clock& clock = link_.clock();
  const std::uint64_t deadline = clock.nowMs() + kReplyPumpMs;
  Hp1Pass pass;
  for (int round = 0; round < kMaxFramesPerWait; ++round) {
    pass.handled = false;
    takeHp1Replies(localDevice, text, pass);
    if (clock.nowMs() >= deadline) break;
    link_.waitForAnyCard(deadline);  // a last pass follows at the deadline
  }
  return pass;
}

// Frames from the card itself or to another host count by their type, but
// give no reply (an Inspect reply at most).
bool MessageLayer::readHp1Frame(std::span<const std::uint8_t> frame, bool forUs, const Mac& localDevice,
                                Hp1Reply& reply, std::string* text) {
  if (frame.size() <= kHp1EntryTypeOffset) return false;
  switch (frame[kHp1EntryTypeOffset]) {
    case kEntryVendor:
      return forUs && readVendorReply(frame, localDevice, reply, text);
    case kEntryLocalReadRequest:
    case kEntryKeySetConfirm:
      return true;
    case kEntryLocalReadReply:
      // Kept, but not counted as handled; only the local device was asked.
      if (forUs && reply.source == localDevice) readLocalReadReply(frame, reply);
      return false;
    case kEntryParametersReply:
      if (forUs) reply.kind = Hp1ReplyKind::StationReply;
      return true;
    case kEntryParameterRead:
      if (forUs && byteAt(frame, kHp1EntryLengthOffset) == kParameterReplyLength)
        reply.kind = Hp1ReplyKind::ParameterImage;
      return true;
    case kEntryNetworkStats:
      // 0x80 is our own request coming back.
      if (forUs && byteAt(frame, kStatsActionOffset) != kNetworkStatsFromHost) reply.kind = Hp1ReplyKind::NetworkStats;
      return true;
    default:
      return false;
  }
}

bool MessageLayer::readVendorReply(std::span<const std::uint8_t> frame, const Mac& localDevice, Hp1Reply& reply,
                                   std::string* text) {
  const std::uint8_t codeByte = byteAt(frame, kVendorCodeOffset);
  if ((codeByte & kVendorReplyBit) == 0) return false;
  switch (codeByte & 0x7F) {
    case kVendorVersionQuery: {
      const VersionReply version = parseVersionReply(frame);
      reply.kind = version.remote ? Hp1ReplyKind::RemoteVersion : Hp1ReplyKind::LocalVersion;
      reply.texts = version.texts;
      return true;
    }
    case kVendorStationRates:
      // The query goes to the local device: nobody else's rates count.
      if (reply.source != localDevice) return false;
      reply.kind = Hp1ReplyKind::StationRates;
      forEachStationRate(frame, [&reply](const Mac& station, std::uint16_t rawRate) {
        reply.rates.emplace_back(station, rawRate);
      });
      return true;
    case kVendorExtendedStats:
      note(text, "Extended Stats response received (%d).", byteAt(frame, kHp1EntryDataOffset));
      return false;
    default:
      note(text, "Unknown private response received (%d).", byteAt(frame, kHp1EntryDataOffset));
      return false;
  }
}

void MessageLayer::readLocalReadReply(std::span<const std::uint8_t> frame, Hp1Reply& reply) {
  ByteReader reader(frame);
  reader.seek(kHp1EntryLengthOffset);
  const std::size_t stated = reader.u8();
  const std::uint8_t what = reader.u8();
  if (!reader.ok()) return;
  if (what == kLocalReadFirmwareText) {
    const std::size_t available = reader.remaining();
    std::string firmware(std::min({stated, kFirmwareTextMax, available}), '\0');
    reader.bytes(firmware.data(), firmware.size());
    firmware.resize(std::min(firmware.find('\0'), firmware.size()));
    reply.kind = Hp1ReplyKind::FirmwareText;
    reply.firmwareText = firmware;
  } else if (what == kLocalReadNetworkKey) {
    KeyWindow window{};
    reader.seek(kLocalReadKeyOffset);
    reader.bytes(window.data(), window.size());
    // A frame too short for the whole window gives nothing.
    if (!reader.ok()) return;
    reply.kind = Hp1ReplyKind::KeyWindow;
    reply.keyWindow = window;
  }
}

}  // namespace corvane::mme
