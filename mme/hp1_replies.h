// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the HomePlug 1.0 reply pump read: each reply taken apart as far as
// the message layer reads it, with the card it came on and its sender. The
// pump returns them; device discovery, above the layer, acts on them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/mac.h"

namespace corvane::mme {

// The texts of a vendor version reply, already cut to their fields.
struct Hp1VersionTexts {
  static constexpr std::size_t kVersionField = 65;
  static constexpr std::size_t kVendorField = 80;
  static constexpr std::size_t kProductField = 80;
  std::string version;
  std::string vendor;
  std::string product;
};

using KeyWindow = std::array<std::uint8_t, 8>;

enum class Hp1ReplyKind {
  FirmwareText,    // local read reply 0x20 from the local device: firmwareText
  KeyWindow,       // local read reply 0x21 from the local device: keyWindow
  LocalVersion,    // a version reply in the local form: texts
  RemoteVersion,   // a version reply describing a remote device: texts
  StationRates,    // the local device's station rate reply: rates
  StationReply,    // a parameters reply: the source is a station that answered
  ParameterImage,  // a parameter read reply of full length: frame
  NetworkStats,    // a statistics reply that is no request of ours: frame
  Inspect,         // handed up for the local-device inspection only: frame
};

struct Hp1Reply {
  Hp1ReplyKind kind = Hp1ReplyKind::Inspect;
  int card = 0;
  Mac source{};
  std::string firmwareText;
  KeyWindow keyWindow{};
  Hp1VersionTexts texts;
  std::vector<std::pair<Mac, std::uint16_t>> rates;  // station, raw rate
  std::vector<std::uint8_t> frame;                   // the whole frame, for the kinds that say so
};

// What one pass (or the passes of a pump) took. `handled` is the last
// frame's: whether it was a reply the layer knows.
struct Hp1Pass {
  bool handled = false;
  std::vector<Hp1Reply> replies;
};

}  // namespace corvane::mme
