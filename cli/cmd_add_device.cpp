// SPDX-License-Identifier: GPL-3.0-or-later
// add-device --name NAME [--password-file FILE]: finds the device that takes
// the device password (from the file, --password PW or standard input), puts it on the current network and records it as
// NAME. Prints what the "Add Device to Network" boxes would say; exit 0 only
// when the device was added.
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/password_input.h"
#include "security/device_password.h"

namespace corvane::cli {

int runAddDevice(CliContext& context, Arguments& args) {
  std::optional<std::string> name = args.value("--name");
  const std::optional<std::string> passwordGiven = args.value("--password");
  const std::optional<std::string> passwordFile = args.value("--password-file");
  if (!context.finishArguments(args, "add-device")) return kExitUsage;
  if (!name) {
    context.error("add-device: give --name NAME, and the password with --password-file FILE or on standard input");
    return kExitUsage;
  }
  const std::optional<std::string> password = readPassword(context, passwordGiven, passwordFile);
  if (!password) return kExitUsage;
  DeviceSession session(context);
  return session.run([&] {
    if (!session.start()) return kExitFailure;
    if (!security::checkAddDeviceEntry(session.ui(), session.database(), *name, *password)) return kExitFailure;
    bool namedRecord = false;
    if (!security::addDevice(session.workflow(), *name, *password, namedRecord)) return kExitFailure;
    return session.save() ? kExitOk : kExitNotSaved;
  });
}

}  // namespace corvane::cli
