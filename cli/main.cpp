// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli: the command-line front end over the core.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/version_text.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "platform/clock.h"
#include "sim/scenario.h"

namespace {

using namespace corvane::cli;

// The program's own file, for the setcap advice.
std::string programPath(const char* argv0) {
  // The kernel's /proc/self/exe link gives the full path even when the program was found through
  // PATH; argv[0] is used only when the link cannot be read.
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : path.string();
}

int usageError(const std::string& problem) {
  std::cerr << "corvane-cli: " << problem << "\nTry \"corvane-cli --help\".\n";
  return kExitUsage;
}

int run(const std::vector<std::string>& argv, const char* argv0) {
  CommandLine line;
  std::string problem;
  if (!parseCommandLine(argv, line, problem)) return usageError(problem);
  const Command* command = line.command.empty() ? nullptr : findCommand(line.command);
  // Checked before --version and --help, so "bogus --help" is a usage error and does not print the
  // general help.
  if (!line.command.empty() && !command) return usageError("unknown command \"" + line.command + "\"");
  if (line.global.version) {
    std::cout << corvane::app::versionText("corvane-cli");
    return kExitOk;
  }
  if (line.global.help) {
    command ? printCommandHelp(std::cout, *command) : printHelp(std::cout);
    return kExitOk;
  }
  if (!command) return usageError("no command given");
  // A command can be listed without a run function; its help was served above, and running it ends
  // here with kExitNotAvailable.
  if (!command->run) {
    std::cerr << "corvane-cli: " << command->name << " is not available yet\n";
    return kExitNotAvailable;
  }
  CliContext context(line.global, programPath(argv0), std::cout, std::cerr, corvane::SystemClock::instance());
  // A status other than kExitOk becomes the exit code, and the command never runs.
  if (const int status = context.prepare(command->usesCards); status != kExitOk) return status;
  Arguments args(line.args);
  return command->run(context, args);
}

}  // namespace

int main(int argc, char** argv) {
  // Set before run() so that the factory is in place by the time a CliContext is created there.
  simulatedBackendFactory() = corvane::sim::makeSimulatedBackend;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return run(args, argv[0]);
}
