// add-device --name NAME --password PW: finds the device that takes the
// device password PW, puts it on the current network and records it as
// NAME. Prints what the "Add Device to Network" boxes would say; exit 0 only
// when the device was added.
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_session.h"
#include "security/device_password.h"

namespace corvane::cli {

int runAddDevice(CliContext& context, Arguments& args) {
  std::optional<std::string> name = args.value("--name");
  const std::optional<std::string> password = args.value("--password");
  if (!context.finishArguments(args, "add-device")) return kExitUsage;
  if (!name || !password) {
    context.error("add-device: give both --name NAME and --password PW");
    return kExitUsage;
  }
  DeviceSession session(context);
  if (!session.start()) return kExitFailure;
  if (!security::checkAddDeviceEntry(session.ui(), session.database(), *name, *password)) return kExitFailure;
  bool namedRecord = false;
  if (!security::addDevice(session.workflow(), *name, *password, namedRecord)) return kExitFailure;
  return session.save() ? kExitOk : kExitFailure;
}

}  // namespace corvane::cli
