// SPDX-License-Identifier: GPL-3.0-or-later
// set-network NAME --local-only|--all: forms the private network NAME on the
// local device alone, or on every device whose password is in the device
// database and then the local device. Prints what the Privacy page's boxes
// would say; exit 0 only when every device asked took the key.
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_session.h"
#include "security/privacy.h"

namespace corvane::cli {

int runSetNetwork(CliContext& context, Arguments& args) {
  const bool localOnly = args.flag("--local-only");
  const bool all = args.flag("--all");
  const std::optional<std::string> name = args.positional();
  if (!context.finishArguments(args, "set-network")) return kExitUsage;
  if (!name || localOnly == all) {
    context.error("set-network: give a network NAME and one of --local-only or --all");
    return kExitUsage;
  }
  DeviceSession session(context);
  return session.run([&] {
    if (!session.start()) return kExitFailure;
    if (!security::checkNetworkNameEntry(session.ui(), *name)) return kExitFailure;

    discovery::Discovery& discovery = session.discovery();
    security::storeCardNetworkName(discovery, *name);
    const std::string stored(discovery::fixedText(discovery.currentNetwork().networkName));
    bool success = false;
    if (localOnly) {
      success = security::setLocalDeviceOnly(session.ui(), session.keys(), session.database(), stored);
    } else {
      const security::AllDevicesOutcome outcome = security::setAllDevices(
          session.ui(), session.keys(), security::collectDeviceJobs(session.database()), stored);
      security::recordJoinedDevices(session.database(), outcome, stored);
      success = outcome.started && outcome.succeeded == outcome.records;
    }
    // The next full step records the network for the local device, as in the GUI.
    session.rescan();
    if (!session.saveNetwork()) return kExitFailure;
    return success ? kExitOk : kExitFailure;
  });
}

}  // namespace corvane::cli
