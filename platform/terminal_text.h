// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text from devices and files made safe for a terminal: a forged firmware
// text or device name could otherwise carry escape sequences that retitle
// the window, clear the screen or worse.
#include <string>
#include <string_view>

namespace corvane {

// Every control character (C0 but tab and line feed, DEL, and C1 written as
// UTF-8) and every byte that is not part of well-formed UTF-8 becomes "\xNN";
// a backslash stays as it is. Printable text, UTF-8 included, is unchanged.
std::string escapeControlCharacters(std::string_view text);

}  // namespace corvane
