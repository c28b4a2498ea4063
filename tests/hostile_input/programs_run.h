// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// corvane-cli run through the shell under a time limit, so that a hang shows
// as timeout(1)'s status instead of holding the test runner.
#include <string>
#include <vector>

#include "cli_scan/programs.h"

namespace corvane::test::hostile {

inline constexpr int kTimedOut = 124;  // timeout(1)'s status
// Far above any of these runs: reaching it means the program hung.
inline constexpr int kRunTimeLimitSeconds = 30;

inline std::string shellQuoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// `before` runs first in the same shell (a mount, a redirection of standard input: "< FILE").
inline Finished runCli(const std::vector<std::string>& args, const std::string& redirect = {},
                       const std::string& before = {}) {
  std::string command = before + (before.empty() ? "" : " && ") + "exec timeout " +
                        std::to_string(kRunTimeLimitSeconds) + " " + shellQuoted(kCli);
  for (const auto& arg : args) command += " " + shellQuoted(arg);
  if (!redirect.empty()) command += " " + redirect;
  return runToEnd({"sh", "-c", command});
}

}  // namespace corvane::test::hostile
