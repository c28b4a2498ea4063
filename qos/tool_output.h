// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the text that the Toolkit programs print, and the checks that keep
// anything taken from it (or from a rule file) out of a tool's argument list
// unless it is a well-formed address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::qos {

inline constexpr std::size_t kMacTextLength = 17;        // "00:B0:52:00:00:01"
inline constexpr std::size_t kNumberTextMax = 63;        // parseNumber looks at no more
inline constexpr std::size_t kMaxQosStations = 64;
inline constexpr std::string_view kStationMarker = "MAC ";  // int6kstat: a station follows

// Digits of any base (0 or less means 10): "0"-"9" and "A"-"F"/"a"-"f" give
// 0-15, any other character 0; each digit adds to base times the value so far.
// Only the first kNumberTextMax characters count; the value wraps at 32 bits.
std::uint32_t parseNumber(std::string_view text, int base);

// Six pairs of hexadecimal digits (either case) separated by ':', nothing else.
bool isWellFormedMacText(std::string_view text);

// Dotted decimal: four numbers of 1 to 3 digits, each at most 255, nothing else.
bool isWellFormedIpv4Text(std::string_view text);

// The stations of int6kstat output: the 17 characters after every "MAC ", in
// output order, at most kMaxQosStations. A text that is not a well-formed MAC
// address is passed over, so tool output can never add arguments of its own.
std::vector<std::string> stationMacsFromOutput(std::string_view output);

// Device `number` (from 1) of the pcapdevs output: the line " N " (the first
// one) or "\r\n N " (later ones), followed by the card's address text.
struct DeviceLine {
  bool found = false;  // false: no such device line, the list has ended
  std::string macText;  // empty when the line holds no well-formed address
};
DeviceLine findDeviceLine(std::string_view output, int number);

}  // namespace corvane::qos
