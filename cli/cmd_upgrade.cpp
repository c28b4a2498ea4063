// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade-av --nvm FILE --pib FILE [--yes] and upgrade-turbo --img FILE
// [--cfg FILE]: the firmware upgrade of the local device on the first card
// that has one of that family. Messages go to standard error as the dialogs
// would show them; a terminal also sees "N of M requests sent". Ctrl-C stops
// between requests. Exit status 0 only when the device confirmed the upgrade.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/local_stack.h"
#include "discovery/discovery.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/atomic_file.h"
#include "store/database.h"
#include "upgrade/av_upgrade.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/turbo_upgrade.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::cli {

namespace {

using upgrade::LocalFamily;
using upgrade::LocalTarget;

std::atomic<bool> interrupted{false};  // Ctrl-C: the upgrade's stop request

extern "C" void onInterrupt(int) { interrupted = true; }

// Messages on standard error; questions asked on a terminal, answered
// "yes" with --yes, and "no" when nobody can be asked.
class TerminalUserInterface final : public UserInterface {
 public:
  TerminalUserInterface(std::ostream& err, bool assumeYes) : err_(err), assumeYes_(assumeYes) {}

  MessageAnswer messageBox(const std::string& text, const std::string& caption, MessageIcon,
                           MessageButtons buttons) override {
    endProgressLine();
    std::string shown = text;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    err_ << "[" << caption << "] " << shown << "\n";
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    const bool yes = assumeYes_ || (::isatty(STDIN_FILENO) && ask());
    if (buttons == MessageButtons::YesNo) return yes ? MessageAnswer::Yes : MessageAnswer::No;
    return yes ? MessageAnswer::Ok : MessageAnswer::Cancel;
  }
  void setBusyCursor(bool) override {}
  std::optional<std::string> openFileDialog(const FileFilter&) override { return std::nullopt; }
  std::optional<std::string> saveFileDialog(const FileFilter&, const std::string&) override { return std::nullopt; }
  bool openUrl(const std::string&) override { return false; }
  PrintResult printTextFile(const std::string&) override { return PrintResult::Failed; }

  // "N of M requests sent", rewritten in place on a terminal.
  void progress(std::ostream& out, std::size_t sent, std::size_t planned) {
    if (!::isatty(STDOUT_FILENO)) return;
    out << "\r" << sent << " of " << planned << " requests sent" << std::flush;
    progressOut_ = &out;
  }
  void endProgressLine() {
    if (progressOut_) *progressOut_ << "\n";
    progressOut_ = nullptr;
  }

 private:
  bool ask() {
    err_ << "Answer y or n: " << std::flush;
    std::string answer;
    return std::getline(std::cin, answer) && (answer == "y" || answer == "Y" || answer == "yes");
  }

  std::ostream& err_;
  bool assumeYes_;
  std::ostream* progressOut_ = nullptr;
};

using UpgradeStack = LocalStack;

upgrade::UpgradeServices servicesFor(CliContext& context, UpgradeStack& stack, TerminalUserInterface& ui) {
  upgrade::UpgradeServices services(stack.layer, stack.lock, ui, context.workdir().string());
  services.progress = [&ui, &context](std::size_t sent, std::size_t planned) {
    ui.progress(context.out(), sent, planned);
  };
  services.stop = &interrupted;
  return services;
}

// Opens the cards; false after an error message.
bool prepareStack(CliContext& context, UpgradeStack& stack) {
  if (!context.openCards(stack.link)) return false;
  interrupted = false;
  std::signal(SIGINT, onInterrupt);
  return true;
}

// A firmware file that is not a regular file of a size it can have is named, before any device is touched.
bool fileUsable(CliContext& context, const std::string& what, const std::string& path, std::size_t limit) {
  const ReadStatus status = probeRegularFile(path, limit);
  if (status == ReadStatus::Ok) return true;
  context.error(readProblemText(status, what, path, limit));
  return false;
}

// Runs on the stack's worker.
int upgradeAv(CliContext& context, UpgradeStack& stack, TerminalUserInterface& ui, const std::string& nvm,
              const std::string& pib) {
  if (!prepareStack(context, stack)) return kExitFailure;
  const upgrade::UpgradeServices services = servicesFor(context, stack, ui);
  if (!findLocalDevice(stack, LocalFamily::Av)) {
    context.error("no HomePlug AV local device answers on the cards");
    return kExitFailure;
  }
  const LocalTarget target = upgrade::snapshotTarget(stack.device);
  context.out() << "Local device " << formatMac(target.deviceMac) << " (" << target.avChipText << ") on "
                << stack.link.deviceName(target.card) << "\n";
  bool commit = false;
  if (!upgrade::probeUpgradeMode(services, target, commit))
    ui.messageBox(upgrade::kTextNoFirmwareType, upgrade::kCaptionInformation, MessageIcon::Information,
                  MessageButtons::Ok);
  const upgrade::AvUpgradeResult result = upgrade::upgradeAvLocalDevice(services, target, {nvm, pib, commit});
  ui.endProgressLine();
  if (!result.backupPath.empty()) context.out() << "Backup of the parameter block: " << result.backupPath << "\n";
  if (result.outcome == upgrade::UpgradeOutcome::Stopped) context.error("upgrade stopped");
  if (result.outcome != upgrade::UpgradeOutcome::Succeeded) return kExitFailure;
  ui.messageBox(upgrade::kTextDeviceUpgraded, upgrade::kCaptionSuccess, MessageIcon::Information,
                MessageButtons::Ok);
  context.out() << "Waiting for the device to restart...\n";
  if (const auto firmware = upgrade::awaitDeviceAnswer(services, target))
    context.out() << "The device answers again with firmware " << *firmware << "\n";
  else
    context.error("the device did not answer again after its restart");
  return kExitOk;
}

// Runs on the stack's worker.
int upgradeTurbo(CliContext& context, UpgradeStack& stack, TerminalUserInterface& ui, const std::string& image,
                 const std::string& config) {
  if (!prepareStack(context, stack)) return kExitFailure;
  // Without an image the upgrade only says so; no device is needed for that.
  if (!image.empty() && !findLocalDevice(stack, LocalFamily::Turbo)) {
    context.error("no HomePlug Turbo local device answers on the cards");
    return kExitFailure;
  }
  upgrade::TurboUpgrade turbo(servicesFor(context, stack, ui), stack.device);
  const int result = turbo.upgradeTurboLocalDevice(image, config);
  ui.endProgressLine();
  if (turbo.stopped()) context.error("upgrade stopped");
  return result != 0 ? kExitOk : kExitFailure;
}

}  // namespace

int runUpgradeAv(CliContext& context, Arguments& args) {
  const std::optional<std::string> nvm = args.value("--nvm");
  const std::optional<std::string> pib = args.value("--pib");
  const bool assumeYes = args.flag("--yes");
  if (!context.finishArguments(args, "upgrade-av")) return kExitUsage;
  TerminalUserInterface ui(context.err(), assumeYes);
  if (!nvm || !pib || nvm->empty() || pib->empty()) {
    ui.messageBox(upgrade::kTextSelectFiles, upgrade::kCaptionStop, MessageIcon::Error, MessageButtons::Ok);
    return kExitUsage;
  }
  if (!fileUsable(context, "the firmware image", *nvm, upgrade::kFirmwareImageReadLimit) ||
      !fileUsable(context, "the parameter block", *pib, upgrade::kParameterBlockReadLimit))
    return kExitUsage;
  UpgradeStack stack(context, ui);
  return stack.call([&] { return upgradeAv(context, stack, ui, *nvm, *pib); });
}

int runUpgradeTurbo(CliContext& context, Arguments& args) {
  const std::string image = args.value("--img").value_or("");
  const std::string config = args.value("--cfg").value_or("");
  if (!context.finishArguments(args, "upgrade-turbo")) return kExitUsage;
  if ((!image.empty() && !fileUsable(context, "the Turbo image", image, upgrade::kTurboImageReadLimit)) ||
      (!config.empty() && !fileUsable(context, "the Turbo configuration", config, upgrade::kTurboConfigReadLimit)))
    return kExitUsage;
  TerminalUserInterface ui(context.err(), false);
  UpgradeStack stack(context, ui);
  return stack.call([&] { return upgradeTurbo(context, stack, ui, image, config); });
}

}  // namespace corvane::cli
