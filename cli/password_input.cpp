// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "cli/cli_context.h"
#include "platform/atomic_file.h"

namespace corvane::cli {

namespace {

// A password file holds one short line; anything larger is not one.
constexpr std::size_t kPasswordFileReadLimit = 4096;

// Cuts at the first CR or LF, so "secret\r\nnote" gives "secret"; a file that starts with a line
// break gives an empty password.
std::string firstLine(std::string text) {
  const auto end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

// Echo off while the line is typed; restored however the read ends.
class EchoOff {
 public:
  EchoOff() {
    // On failure active_ stays false, and the destructor leaves the terminal as it is.
    if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    // Only ECHO is cleared, so the terminal still edits and delivers whole lines. TCSAFLUSH drops
    // input typed before the switch.
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

std::optional<std::string> fromStandardInput(CliContext& context) {
  std::string line;
  bool read = false;
  if (::isatty(STDIN_FILENO)) {
    context.err() << "Device password: " << std::flush;
    {
      // The inner block ends this object's life right after the read, so echo is back before
      // anything else is printed.
      EchoOff quiet;
      read = static_cast<bool>(std::getline(std::cin, line));
    }
    // The Enter key was not echoed either, so the line break is written here.
    context.err() << "\n";
  } else {
    read = static_cast<bool>(std::getline(std::cin, line));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without a line break still counts as read. Only end of input or a failed read with
  // no text means no password; an empty line returns an empty one.
  if (!read && line.empty()) {
    context.error("no device password given: type it, pipe it to standard input, or use --password-file FILE");
    return std::nullopt;
  }
  return line;
}

}  // namespace

std::optional<std::string> readPassword(CliContext& context, const std::optional<std::string>& given,
                                        const std::optional<std::string>& file) {
  if (given && file) {
    context.error("give the device password either on the command line or with --password-file, not both");
    return std::nullopt;
  }
  if (given) return given;
  if (!file) return fromStandardInput(context);
  std::vector<std::uint8_t> bytes;
  const ReadStatus status = readRegularFile(*file, bytes, kPasswordFileReadLimit);
  if (status != ReadStatus::Ok) {
    context.error(readProblemText(status, "the password file", *file, kPasswordFileReadLimit));
    return std::nullopt;
  }
  return firstLine(std::string(bytes.begin(), bytes.end()));
}

}  // namespace corvane::cli
