// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mac.h"

#include <cstdio>

namespace corvane {

// Turns addresses into text and back; parsing takes only the full 17-character form.
std::string formatMac(const Mac& mac) {
  // Six digit pairs and five colons make 17 characters, plus the NUL.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

static int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Mac> parseMac(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  Mac mac{};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t at = i * 3;
    const int high = hexDigit(text[at]);
    const int low = hexDigit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Each separator is checked by itself, so a text mixing ':' and '-' passes; the last group has
    // none after it.
    if (i < 5 && text[at + 2] != ':' && text[at + 2] != '-') return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

// The caller must supply at least six readable bytes.
Mac macFromBytes(const std::uint8_t* bytes) {
  Mac mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) mac[i] = bytes[i];
  return mac;
}

}  // namespace corvane
