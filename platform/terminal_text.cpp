// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace corvane {

namespace {

// Walks the text once, one byte at a time for ASCII and one sequence at a time above it, and
// copies or escapes each step into a new string. utf8Sequence tells both how far a step goes and
// which code point it holds, since a C1 control in UTF-8 takes two bytes: C2 9B is U+009B.
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr unsigned char kDelete = 0x7F;

// Length of the well-formed UTF-8 sequence at `at` and its code point; 0 when malformed.
std::size_t utf8Sequence(std::string_view text, std::size_t at, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so none of
  // them is a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before the loop reads on: a lone E2 at the end of the text gives 0.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and points past U+10FFFF are not well-formed.
  static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes need, and ED A0 80 decodes to the
  // surrogate 0xD800; both are refused.
  if (point < kShortest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
  return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  // Four characters such as \x1B and the terminating zero.
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

}  // namespace

std::string escapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for ASCII without this
    // cast.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == kDelete)
        appendEscaped(out, byte);
      else
        out += static_cast<char>(byte);
      ++i;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = utf8Sequence(text, i, point);
    // A malformed sequence costs one byte only, so the next byte is looked at afresh: E2 41
    // becomes \xE2 and then A. A C1 control is escaped whole, C2 9B as \xC2\x9B.
    if (length == 0 || (point >= kFirstC1 && point <= kLastC1)) {
      for (std::size_t k = 0; k < (length ? length : 1); ++k) appendEscaped(out, static_cast<unsigned char>(text[i + k]));
      i += length ? length : 1;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace corvane
