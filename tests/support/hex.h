// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes from hex text as fixtures write them ("88 E1 00 ..."); blanks are skipped.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

inline std::vector<std::uint8_t> hexBytes(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

}  // namespace corvane::test
