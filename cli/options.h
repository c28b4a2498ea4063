// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of corvane-cli: global options before or after the
// command's name, then the command's own arguments, which each command
// takes through Arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::cli {

struct GlobalOptions {
  std::optional<std::string> card;      // --card IFNAME: work on that interface only
  std::optional<std::string> workdir;   // --workdir DIR: the working folder
  std::optional<std::string> simulate;  // --simulate SCENARIO: a simulated network
  bool help = false;                    // --help or -h anywhere
  bool version = false;                 // --version anywhere
};

struct CommandLine {
  GlobalOptions global;
  std::string command;            // empty when none was given
  std::vector<std::string> args;  // what follows the command, global options taken out
};

// The arguments without the program's name. False, with the reason in
// `error`, for a malformed global option or an unknown option before the command.
bool parseCommandLine(const std::vector<std::string>& argv, CommandLine& out, std::string& error);

// A command's own arguments. Each is taken once; finish() complains about
// what nobody took. After "--" every argument is positional.
class Arguments {
 public:
  explicit Arguments(std::vector<std::string> args);

  bool flag(std::string_view name);                         // "--json"
  std::optional<std::string> value(std::string_view name);  // "--cycles N" or "--cycles=N"
  std::optional<std::string> positional();                  // the next non-option argument
  // True when all arguments were taken and none was malformed; else `error` says why.
  bool finish(std::string& error) const;

 private:
  bool isOption(std::size_t index) const;

  std::vector<std::string> args_;
  std::vector<bool> taken_;
  std::size_t optionsEnd_;  // index of "--", or args_.size()
  std::string error_;
};

}  // namespace corvane::cli
