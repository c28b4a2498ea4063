// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device password for a command: from a file (--password-file), else the
// command line (visible to other users in the process list, so only for
// scripts that accept that), else standard input: one line, read without
// echo when standard input is a terminal.
#include <optional>
#include <string>

namespace corvane::cli {

class CliContext;

// The password, or none after an error message (both sources given, an
// unreadable file, nothing typed).
std::optional<std::string> readPassword(CliContext& context, const std::optional<std::string>& given,
                                        const std::optional<std::string>& file);

}  // namespace corvane::cli
