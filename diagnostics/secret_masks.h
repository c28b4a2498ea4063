// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the report and the page show what must stay secret: device passwords
// masked as the device lists mask them, and private network names (the
// text every network key is derived from) not at all.
#include <string>
#include <string_view>

namespace corvane::diagnostics {

// A leading "CHECK " or "Not " marker stays readable, every other character
// becomes an asterisk; an empty password stays empty.
std::string maskedPassword(std::string_view password);

// Shown in place of a private network's name.
inline constexpr char kHiddenNetworkName[] = "Private (hidden)";

// The public default names and the program's own placeholder names as they
// are; any other name is a network password and gives kHiddenNetworkName.
std::string shownNetworkName(std::string_view name);

}  // namespace corvane::diagnostics
