// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the message-layer tests: hex fixtures, frames of a
// device, a record of the replies the pump returns, and a layer on a
// simulated wire with a manual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/adapter_table.h"
#include "link/sim_wire.h"
#include "mme/hp1_replies.h"
#include "mme/frame_layout.h"
#include "mme/message_layer.h"

namespace corvane::mme::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr Mac kCardMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline constexpr Mac kDeviceMac{0x00, 0xB0, 0x52, 0x12, 0x34, 0x56};
inline constexpr Mac kRemoteMac{0x00, 0x04, 0x87, 0xAA, 0xBB, 0xCC};

// Hex digits, spaces ignored; the result is zero-filled up to `length`.
inline Bytes hex(std::string_view text, std::size_t length = 0) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (out.size() < length) out.resize(length, 0);
  return out;
}

inline void putLe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  putLe16(b, at, static_cast<std::uint16_t>(v));
  putLe16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A HomePlug AV message from `source` to `destination`: the header, then
// `body` from byte 20, zero-filled to `length` (at least the content).
inline Bytes avFrame(std::uint16_t type, const Bytes& body, std::size_t length = 60,
                     const Mac& source = kDeviceMac, const Mac& destination = kCardMac) {
  Bytes f(destination.begin(), destination.end());
  f.insert(f.end(), source.begin(), source.end());
  f.insert(f.end(), {0x88, 0xE1, 0x00, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
                     0x00, 0xB0, 0x52});
  f.insert(f.end(), body.begin(), body.end());
  if (f.size() < length) f.resize(length, 0);
  return f;
}

// A HomePlug 1.0 frame: header, one entry of `type` with `data` (the stated
// length is data.size() unless given), zero-filled to `length`.
inline Bytes hp1Frame(std::uint8_t type, const Bytes& data, std::size_t length = 60, int stated = -1,
                      const Mac& source = kDeviceMac, const Mac& destination = kCardMac) {
  Bytes f(destination.begin(), destination.end());
  f.insert(f.end(), source.begin(), source.end());
  f.insert(f.end(), {0x88, 0x7B, 0x01, type,
                     static_cast<std::uint8_t>(stated < 0 ? data.size() : static_cast<std::size_t>(stated))});
  f.insert(f.end(), data.begin(), data.end());
  if (f.size() < length) f.resize(length, 0);
  return f;
}

// A sound image header: the given words, with word 10 chosen so that the
// complement of the XOR of all 11 words is 0.
inline Bytes imageHeader(std::uint32_t loadAddress, std::uint32_t imageLength, std::uint32_t nextHeader,
                         std::uint32_t entryPoint = 0x2000) {
  std::uint32_t words[11] = {0x11, 0x22, loadAddress, imageLength, entryPoint, 0x55, 0, 0, 0, nextHeader, 0};
  std::uint32_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= words[i];
  words[10] = ~sum;
  Bytes header(44);
  for (int i = 0; i < 11; ++i) putLe32(header, 4 * i, words[i]);
  return header;
}

// What the reply pump returned, pass after pass: one name per reply (one
// "rate" per station of a rate reply) and the values the replies carried.
struct RecordedReplies {
  Mac localMac = kDeviceMac;
  std::vector<std::string> calls;
  std::string firmwareText;
  KeyWindow keyWindow{};
  Mac versionSource{};
  Hp1VersionTexts texts;
  std::vector<std::pair<Mac, std::uint16_t>> rates;

  void take(const Hp1Pass& pass) {
    for (const Hp1Reply& reply : pass.replies) {
      switch (reply.kind) {
        case Hp1ReplyKind::FirmwareText:
          calls.push_back("firmware");
          firmwareText = reply.firmwareText;
          break;
        case Hp1ReplyKind::KeyWindow:
          calls.push_back("keyWindow");
          keyWindow = reply.keyWindow;
          break;
        case Hp1ReplyKind::LocalVersion:
        case Hp1ReplyKind::RemoteVersion:
          calls.push_back(reply.kind == Hp1ReplyKind::LocalVersion ? "localVersion" : "remoteVersion");
          versionSource = reply.source;
          texts = reply.texts;
          break;
        case Hp1ReplyKind::StationRates:
          for (const auto& rate : reply.rates) {
            calls.push_back("rate");
            rates.push_back(rate);
          }
          break;
        case Hp1ReplyKind::StationReply: calls.push_back("station"); break;
        case Hp1ReplyKind::NetworkStats: calls.push_back("stats"); break;
        case Hp1ReplyKind::ParameterImage: calls.push_back("image"); break;
        case Hp1ReplyKind::Inspect: break;  // for the local-device inspection only
      }
    }
  }
};

// One card "sim0" on a simulated wire; frames the test injects arrive at
// once. The clock only moves when the layer sleeps.
class LayerTest : public ::testing::Test {
 protected:
  LayerTest() : wire(clock), link(wire, clock), layer(link) {
    wire.addInterface("sim0", kCardMac);
    link.openAllCards();
  }
  void arrive(const Bytes& frame, unsigned delayMs = 0) { wire.inject("sim0", frame, delayMs); }
  // One pass of the pump, or its whole period, its replies recorded.
  bool process(std::string* text = nullptr) {
    const Hp1Pass pass = layer.processHp1Replies(replies.localMac, text);
    replies.take(pass);
    return pass.handled;
  }
  bool pump() {
    const Hp1Pass pass = layer.pumpHp1Replies(replies.localMac);
    replies.take(pass);
    return pass.handled;
  }
  std::vector<Bytes> sent() { return wire.sentFrames("sim0"); }

  ManualClock clock;
  link::SimWire wire;
  link::Link link;
  MessageLayer layer;
  RecordedReplies replies;
};

}  // namespace corvane::mme::testing
