// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <algorithm>
#include <array>

namespace corvane::cli {

namespace {

constexpr std::string_view kEndOfOptions = "--";

// "--name=VALUE" gives the text after "=" (possibly empty); anything else nothing.
std::optional<std::string> inlineValue(const std::string& arg, std::string_view name) {
  if (arg.size() <= name.size() || arg.compare(0, name.size(), name) != 0 || arg[name.size()] != '=')
    return std::nullopt;
  return arg.substr(name.size() + 1);
}

// A lone "-" is one character long and so passes as an ordinary argument; "-5" counts as an
// option.
bool looksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

struct OptionMatch {
  bool matched = false;
  std::optional<std::string> value;  // nullopt when the value is missing
};

// "--name VALUE" or "--name=VALUE" at argv[i]; moves i past a separate value.
OptionMatch matchValueOption(const std::vector<std::string>& argv, std::size_t& i, std::string_view name) {
  // "--card=" matches but has no value, so the caller reports it as missing a value rather than as
  // an unknown option.
  if (auto value = inlineValue(argv[i], name))
    return {true, value->empty() ? std::nullopt : std::move(value)};
  if (argv[i] != name) return {};
  // A following option is not taken as the value: "--card --json" lacks the name.
  if (i + 1 >= argv.size() || looksLikeOption(argv[i + 1])) return {true, std::nullopt};
  // The caller's loop index now stands on the value, so its own ++i goes on to the argument after
  // it.
  return {true, argv[++i]};
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& argv, CommandLine& out, std::string& error) {
  out = CommandLine{};
  GlobalOptions& global = out.global;
  const std::array<std::pair<std::string_view, std::optional<std::string>*>, 3> valueOptions{{
      {"--card", &global.card},
      {"--workdir", &global.workdir},
      {"--simulate", &global.simulate},
  }};
  bool endOfOptions = false;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (endOfOptions) {
      out.args.push_back(arg);
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      global.help = true;
      continue;
    }
    if (arg == "--version") {
      global.version = true;
      continue;
    }
    bool handled = false;
    for (const auto& [name, slot] : valueOptions) {
      const OptionMatch match = matchValueOption(argv, i, name);
      if (!match.matched) continue;
      if (!match.value) {
        error = "option " + std::string(name) + " needs a value";
        return false;
      }
      if (*slot) {
        error = "option " + std::string(name) + " is given twice";
        return false;
      }
      *slot = match.value;
      handled = true;
      break;
    }
    if (handled) continue;
    if (!out.command.empty()) {
      // After the command, anything not global goes to the command unchecked. "--" is passed on
      // too, since Arguments looks for it: "scan -- --card x" gives the args "--", "--card", "x"
      // and sets no card.
      endOfOptions = arg == kEndOfOptions;
      out.args.push_back(arg);
    } else if (looksLikeOption(arg)) {
      error = "unknown option " + arg;
      return false;
    } else {
      out.command = arg;
    }
  }
  return true;
}

Arguments::Arguments(std::vector<std::string> args) : args_(std::move(args)), taken_(args_.size(), false) {
  optionsEnd_ = static_cast<std::size_t>(std::find(args_.begin(), args_.end(), kEndOfOptions) - args_.begin());
  // The "--" itself is marked taken, so that neither positional() nor finish() sees it.
  if (optionsEnd_ < args_.size()) taken_[optionsEnd_] = true;
}

bool Arguments::isOption(std::size_t index) const { return index < optionsEnd_ && looksLikeOption(args_[index]); }

// Takes every occurrence, so a repeated flag is accepted; "--json=1" does not match and is left
// for finish().
bool Arguments::flag(std::string_view name) {
  bool found = false;
  for (std::size_t i = 0; i < optionsEnd_; ++i)
    if (!taken_[i] && args_[i] == name) taken_[i] = found = true;
  return found;
}

// Takes the first occurrence not yet taken; a second one stays for a later call or for finish() to
// report. An absent option and one without a value both return nothing; only the latter sets
// error_.
std::optional<std::string> Arguments::value(std::string_view name) {
  for (std::size_t i = 0; i < optionsEnd_; ++i) {
    if (taken_[i]) continue;
    std::optional<std::string> value = inlineValue(args_[i], name);
    if (!value && args_[i] != name) continue;
    taken_[i] = true;
    // The next argument counts as the value only before "--" and if it is neither an option nor
    // taken.
    if (!value && i + 1 < optionsEnd_ && !isOption(i + 1) && !taken_[i + 1]) {
      taken_[i + 1] = true;
      value = args_[i + 1];
    }
    if (value && !value->empty()) return value;
    if (error_.empty()) error_ = "option " + std::string(name) + " needs a value";
    return std::nullopt;
  }
  return std::nullopt;
}

// An option's separate value is no option itself, so value() must be called first: in "--cycles 5
// eth0" this would otherwise return "5".
std::optional<std::string> Arguments::positional() {
  for (std::size_t i = 0; i < args_.size(); ++i) {
    if (taken_[i] || isOption(i)) continue;
    taken_[i] = true;
    return args_[i];
  }
  return std::nullopt;
}

bool Arguments::finish(std::string& error) const {
  // A missing value is reported ahead of leftover arguments.
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  for (std::size_t i = 0; i < args_.size(); ++i)
    if (!taken_[i]) {
      error = isOption(i) ? "unknown option " + args_[i] : "unexpected argument \"" + args_[i] + "\"";
      return false;
    }
  return true;
}

}  // namespace corvane::cli
