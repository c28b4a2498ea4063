// restart [MAC] and factory-reset --yes: adapter care through the local AV
// adapter. restart without MAC restarts the local adapter, with MAC the
// station of that address; factory-reset restores the local adapter's
// factory settings (it leaves a private network) and reads its parameter
// block back to check that it holds the public network's key. Each waits
// until the adapter answers again; exit status 0 only then.
#include <optional>
#include <string>

#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/local_stack.h"
#include "discovery/network_identification.h"
#include "discovery/parameter_block.h"
#include "mme/frame_layout.h"
#include "platform/translatable.h"
#include "upgrade/adapter_care.h"
#include "upgrade/pib_backup.h"

namespace corvane::cli {

namespace {

int reportCare(CliContext& context, const upgrade::CareResult& result, const std::string& what,
               const std::string& done) {
  if (result.outcome != upgrade::CareOutcome::Done) {
    context.error(shownText(upgrade::careProblemText(result.outcome, what)));
    return kExitFailure;
  }
  context.out() << done << " It answers again, running " << result.firmware << ".\n";
  return kExitOk;
}

// Runs on the stack's worker.
int restart(CliContext& context, LocalStack& stack, UserInterface& ui, const std::optional<Mac>& station) {
  if (!startAvStack(context, stack, "restart")) return kExitFailure;
  const upgrade::UpgradeServices services(stack.layer, stack.lock, ui, context.workdir().string());
  const upgrade::LocalTarget local = upgrade::snapshotTarget(stack.device);
  const bool remote = station && *station != local.deviceMac;
  const Mac device = remote ? *station : mme::kAvLocalAddress;
  const Mac shown = remote ? *station : local.deviceMac;
  context.out() << "Restarting " << (remote ? "the station " : "the local adapter ") << formatMac(shown) << "...\n";
  return reportCare(context, upgrade::restartAdapter(services, local, device), "restart",
                    "The adapter " + formatMac(shown) + " restarted.");
}

// Runs on the stack's worker.
int factoryReset(CliContext& context, LocalStack& stack, UserInterface& ui) {
  if (!startAvStack(context, stack, "factory-reset")) return kExitFailure;
  const upgrade::UpgradeServices services(stack.layer, stack.lock, ui, context.workdir().string());
  const upgrade::LocalTarget local = upgrade::snapshotTarget(stack.device);
  context.out() << "Restoring the factory settings of the local adapter " << formatMac(local.deviceMac) << "...\n";
  const int done = reportCare(context, upgrade::restoreFactoryDefaults(services, local), "factory-reset",
                              "The adapter " + formatMac(local.deviceMac) + " has its factory settings.");
  if (done != kExitOk) return done;
  // The device's own block says which network it is on now.
  std::vector<std::uint8_t> block;
  Mac answered{};
  if (upgrade::readDeviceParameterBlock(services, local, block, answered) != upgrade::BackupRead::Read) {
    context.error("factory-reset: the adapter's parameter block could not be read back to check its network");
    return kExitFailure;
  }
  if (!discovery::summarizeParameterBlock(block).publicNetwork) {
    context.error("factory-reset: the adapter answered, but it does not hold the public network's key");
    return kExitFailure;
  }
  context.out() << "It is on the public network \"" << discovery::kPublicAvNetworkName << "\".\n";
  return kExitOk;
}

}  // namespace

int runRestart(CliContext& context, Arguments& args) {
  const std::optional<std::string> macText = args.positional();
  if (!context.finishArguments(args, "restart")) return kExitUsage;
  const std::optional<Mac> station = macText ? parseMac(*macText) : std::nullopt;
  if (macText && !station) {
    context.error("restart: \"" + *macText + "\" is not a MAC address (00:B0:52:..)");
    return kExitUsage;
  }
  app::StreamUserInterface ui;
  LocalStack stack(context, ui);
  return stack.call([&] { return restart(context, stack, ui, station); });
}

int runFactoryReset(CliContext& context, Arguments& args) {
  const bool yes = args.flag("--yes");
  if (!context.finishArguments(args, "factory-reset")) return kExitUsage;
  if (!yes) {
    context.error(
        "factory-reset: this restores the factory settings of the local adapter. It leaves your private "
        "network and joins the public network \"HomePlugAV\"; the other adapters can no longer reach it until "
        "it is put on your network again. Add --yes to go ahead.");
    return kExitUsage;
  }
  app::StreamUserInterface ui;
  LocalStack stack(context, ui);
  return stack.call([&] { return factoryReset(context, stack, ui); });
}

}  // namespace corvane::cli
