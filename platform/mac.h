// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MAC addresses as the program passes them around: 6 bytes, shown as
// upper-case colon text ("00:B0:52:00:00:01").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using Mac = std::array<std::uint8_t, 6>;

inline constexpr Mac kBroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr Mac kZeroMac{0, 0, 0, 0, 0, 0};

// "%02X:%02X:%02X:%02X:%02X:%02X"
std::string formatMac(const Mac& mac);
// Accepts exactly six two-digit hex groups separated by ':' (or '-'),
// either case; anything else gives nothing.
std::optional<Mac> parseMac(std::string_view text);
Mac macFromBytes(const std::uint8_t* bytes);

}  // namespace corvane
