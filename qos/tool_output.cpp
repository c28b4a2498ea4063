// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/tool_output.h"

#include <cctype>
#include <string>

namespace corvane::qos {

namespace {

// Turns tool output and typed text into checked addresses and numbers. Reading a number never
// fails, since an unknown character simply counts as 0, so the well-formedness checks have to
// decide whether a text is acceptable. The two output readers look for fixed markers, cut out the
// text behind them and pass it through the MAC check before handing it on.
std::uint32_t digitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint32_t parseNumber(std::string_view text, int base) {
  const std::uint32_t radix = base <= 0 ? 10u : static_cast<std::uint32_t>(base);
  std::uint32_t value = 0;
  // "1F" with base 16 gives 1, then 1 * 16 + 15 = 31. Digits are not held against the base: the
  // same text with base 10 gives 1 * 10 + 15 = 25.
  for (char c : text.substr(0, kNumberTextMax)) value = value * radix + digitValue(c);
  return value;
}

bool isWellFormedMacText(std::string_view text) {
  if (text.size() != kMacTextLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Indexes 2, 5, 8, 11 and 14 must be colons. The cast is needed because isxdigit is undefined
    // for negative char values.
    const bool ok = i % 3 == 2 ? text[i] == ':'
                               : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!ok) return false;
  }
  return true;
}

bool isWellFormedIpv4Text(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits])) ++digits;
    // The limit of three digits keeps the value at 999 or less, so it cannot wrap before the
    // comparison with 255. Leading zeros pass: "001" is accepted.
    if (digits == 0 || digits > 3 || parseNumber(text.substr(0, digits), 10) > 255) return false;
    text.remove_prefix(digits);
    if (part < 3) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

std::vector<std::string> stationMacsFromOutput(std::string_view output) {
  std::vector<std::string> stations;
  for (auto at = output.find(kStationMarker); at != std::string_view::npos;
       at = output.find(kStationMarker, at + kStationMarker.size())) {
    // Near the end of the output substr gives fewer than 17 characters, which the length check
    // then refuses.
    const auto text = output.substr(at + kStationMarker.size(), kMacTextLength);
    if (!isWellFormedMacText(text)) continue;
    stations.emplace_back(text);
    if (stations.size() == kMaxQosStations) break;
  }
  return stations;
}

DeviceLine findDeviceLine(std::string_view output, int number) {
  // The first line has no line end before it, hence the shorter pattern. The space after the
  // number keeps 1 from matching the line of card 10.
  const std::string line = (number == 1 ? " " : "\r\n ") + std::to_string(number) + " ";
  const auto at = output.find(line);
  if (at == std::string_view::npos) return {};
  const auto text = output.substr(at + line.size(), kMacTextLength);
  return {true, isWellFormedMacText(text) ? std::string(text) : std::string{}};
}

}  // namespace corvane::qos
