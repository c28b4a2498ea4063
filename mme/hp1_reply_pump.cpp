// SPDX-License-Identifier: GPL-3.0-or-later
// The HomePlug 1.0 / Turbo reply pump: drains the waiting frames and hands
// each reply to the discovery handler that acts on it.
#include <algorithm>
#include <array>
#include <cstdio>

#include "mme/hp1_frames.h"
#include "mme/message_layer.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

namespace {

constexpr std::size_t kLocalReadKeyOffset = 19;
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
// its deadline. A caller that expects answers waits for them (pumpHp1Replies,
// or its own wait for the one answer it expects).
bool MessageLayer::processHp1Replies(std::string* text) {
  Clock& clock = link_.clock();
  const std::uint64_t deadline = clock.nowMs() + kReplyPumpMs;
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  std::size_t length = 0;
  bool handled = false;
  for (int taken = 0; taken < kMaxFramesPerWait && clock.nowMs() < deadline && link_.receiveAnyCard(buffer, length);
       ++taken) {
    const std::span<const std::uint8_t> frame(buffer.data(), length);
    length = 0;
    ByteReader reader(frame);
    reader.seek(kEtherTypeOffset);
    // An AV frame is dropped; the pass goes on, so that the capture does not fill up with them.
    if (reader.be16() != kEtherTypeHomePlug) {
      handled = false;
      continue;
    }
    handled = handleHp1Frame(frame, meantForCard(frame), text);
  }
  return handled;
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
// takes a frame or waits for one).
bool MessageLayer::pumpHp1Replies(std::string* text) {
  Clock& clock = link_.clock();
  const std::uint64_t deadline = clock.nowMs() + kReplyPumpMs;
  bool last = false;
  for (int pass = 0; pass < kMaxFramesPerWait; ++pass) {
    last = processHp1Replies(text);
    if (clock.nowMs() >= deadline) break;
    link_.waitForAnyCard(deadline);  // a last pass follows at the deadline
  }
  return last;
}

// Frames from the card itself or to another host count by their type, but hand nothing up.
bool MessageLayer::handleHp1Frame(std::span<const std::uint8_t> frame, bool forUs, std::string* text) {
  if (frame.size() <= kHp1EntryTypeOffset) return false;
  switch (frame[kHp1EntryTypeOffset]) {
    case kEntryVendor:
      return forUs && handleVendorReply(frame, text);
    case kEntryLocalReadRequest:
    case kEntryKeySetConfirm:
      return true;
    case kEntryLocalReadReply:
      // Stored, but not counted as handled; only the local device was asked.
      if (forUs && fromLocalDevice(frame)) handleLocalReadReply(frame);
      return false;
    case kEntryParametersReply:
      if (forUs) hooks_->noteStationReply(macFromBytes(frame.data() + kSourceOffset));
      return true;
    case kEntryParameterRead:
      if (forUs && byteAt(frame, kHp1EntryLengthOffset) == kParameterReplyLength)
        hooks_->captureParameterImage(hooks_->currentCard(), frame);
      return true;
    case kEntryNetworkStats:
      // 0x80 is our own request coming back.
      if (forUs && byteAt(frame, kStatsActionOffset) != kNetworkStatsFromHost) {
        hooks_->takeNetworkStats(frame);
        hooks_->refreshMainPage();
      }
      return true;
    default:
      return false;
  }
}

bool MessageLayer::handleVendorReply(std::span<const std::uint8_t> frame, std::string* text) {
  const std::uint8_t codeByte = byteAt(frame, kVendorCodeOffset);
  if ((codeByte & kVendorReplyBit) == 0) return false;
  const Mac source = macFromBytes(frame.data() + kSourceOffset);
  switch (codeByte & 0x7F) {
    case kVendorVersionQuery: {
      const VersionReply reply = parseVersionReply(frame);
      if (reply.remote) hooks_->remoteVersionReply(source, reply.texts);
      else hooks_->localVersionReply(source, reply.texts);
      return true;
    }
    case kVendorStationRates:
      // The query goes to the local device: nobody else's rates count.
      if (!fromLocalDevice(frame)) return false;
      forEachStationRate(frame, [this](const Mac& station, std::uint16_t rawRate) {
        hooks_->updateStationRate(station, rawRate);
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

bool MessageLayer::fromLocalDevice(std::span<const std::uint8_t> frame) {
  return macFromBytes(frame.data() + kSourceOffset) == hooks_->localDeviceMac(hooks_->currentCard());
}

void MessageLayer::handleLocalReadReply(std::span<const std::uint8_t> frame) {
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
    hooks_->storeLocalFirmwareText(firmware);
  } else if (what == kLocalReadNetworkKey) {
    KeyWindow window{};
    reader.seek(kLocalReadKeyOffset);
    reader.bytes(window.data(), window.size());
    // A frame too short for the whole window stores nothing.
    if (reader.ok()) hooks_->storeHp1KeyWindow(window);
  }
}

}  // namespace corvane::mme
