// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What "--version" prints, the same for every program.
#include <string>

namespace corvane::app {

// "<program> <version>" and a line per library: libpcap, OpenSSL, and the
// extra lines given (the GUI adds Qt's).
std::string versionText(const std::string& program, const std::string& extraLines = {});

}  // namespace corvane::app
