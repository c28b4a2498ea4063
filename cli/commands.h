// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of corvane-cli. Adding one: write cli/cmd_<name>.cpp with its
// run function, declare it below, point its row in commands.cpp at it and
// list the file in cli/CMakeLists.txt. A row without a function answers
// "not available yet".
#include <iosfwd>
#include <span>
#include <string_view>

#include "cli/options.h"

namespace corvane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;       // the operation failed
inline constexpr int kExitUsage = 2;         // the command line was wrong
inline constexpr int kExitNotAvailable = 2;  // the command is not built yet
inline constexpr int kExitNotSaved = 3;      // the work was done but its file (database, report) was not written
inline constexpr int kExitNoPermission = 4;  // cards exist, but this user may not capture on any
// The version of the JSON that cards and scan print (packaging/schema/corvane-cli.schema.json).
inline constexpr int kJsonSchemaVersion = 1;

class CliContext;
using CommandFn = int (*)(CliContext& context, Arguments& args);

struct Command {
  std::string_view name;
  std::string_view synopsis;  // the arguments after the name
  std::string_view summary;   // one line for the list of commands
  std::string_view details;   // more for "COMMAND --help"; may be empty
  CommandFn run;              // nullptr: not available yet
  bool usesCards = true;      // false: needs no card, no working folder and no capability
};

std::span<const Command> commands();
const Command* findCommand(std::string_view name);

void printHelp(std::ostream& out);
void printCommandHelp(std::ostream& out, const Command& command);

// One function per command, each in its own file.
int runCards(CliContext& context, Arguments& args);         // cmd_cards.cpp
int runScan(CliContext& context, Arguments& args);          // cmd_scan.cpp
int runKeys(CliContext& context, Arguments& args);          // cmd_keys.cpp
int runReport(CliContext& context, Arguments& args);        // cmd_report.cpp
int runUpgradeAv(CliContext& context, Arguments& args);     // cmd_upgrade.cpp
int runUpgradeTurbo(CliContext& context, Arguments& args);  // cmd_upgrade.cpp
int runSetNetwork(CliContext& context, Arguments& args);    // cmd_set_network.cpp
int runAddDevice(CliContext& context, Arguments& args);     // cmd_add_device.cpp
int runVerifyPassword(CliContext& context, Arguments& args);  // cmd_verify_password.cpp
int runLink(CliContext& context, Arguments& args);          // cmd_link.cpp
int runRestart(CliContext& context, Arguments& args);       // cmd_care.cpp
int runFactoryReset(CliContext& context, Arguments& args);  // cmd_care.cpp
int runPib(CliContext& context, Arguments& args);           // cmd_pib.cpp

}  // namespace corvane::cli
