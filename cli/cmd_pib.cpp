// pib read [--out FILE] and pib show FILE [--json]: the parameter block of
// the local AV adapter, read at any time into the working folder (as
// <MAC>_<YYYY-MM-DD>.PIB, never over an earlier one) or into FILE, owner-only
// because it holds the network key; and the decoded summary of a block file.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/local_stack.h"
#include "discovery/network_identification.h"
#include "discovery/parameter_block.h"
#include "platform/atomic_file.h"
#include "upgrade/pib_backup.h"

namespace corvane::cli {

namespace {

// Shared by the text and the JSON summary, so both give the same wording. A result without a case
// of its own falls to the default.
std::string validationText(int result) {
  switch (result) {
    case discovery::kPibOk: return "valid version 3.3 block";
    case discovery::kPibContentFails: return "version 3.3, but a content rule fails";
    case discovery::kPibNotVersion33: return "not a version 3.3 block (its content is not checked)";
    case discovery::kPibLengthWrong: return "its length is wrong, or it is too short to be a parameter block";
    default: return "not a parameter block";
  }
}

// The int{} around the version numbers makes them print as digits; a byte-wide type would go out
// as a character. Both network texts are made std::string so that the two branches have one type.
void printSummary(std::ostream& out, const discovery::ParameterBlockSummary& s) {
  out << "  Version:      " << int{s.majorVersion} << '.' << int{s.minorVersion} << '\n'
      << "  Length:       " << s.statedLength << " bytes\n"
      << "  Check:        " << validationText(s.validation) << "; checksum "
      << (s.checksumHolds ? "holds" : "does not hold") << '\n'
      << "  MAC address:  " << formatMac(s.mac) << '\n'
      << "  Network:      "
      << (s.publicNetwork ? std::string("the public network \"") + discovery::kPublicAvNetworkName + "\""
                          : std::string("a private network"))
      << '\n'
      << "  Manufacturer: " << (s.manufacturer.empty() ? "(none)" : s.manufacturer) << '\n';
}

// "valid" is true for kPibOk alone, so a block of another version shows false here although pib
// show ends with success for it. A private network gives null as "network" and false as "public";
// an empty manufacturer stays an empty string, where the text form says "(none)".
void printJson(std::ostream& out, const discovery::ParameterBlockSummary& s) {
  const nlohmann::ordered_json root = {
      {"version", std::to_string(s.majorVersion) + "." + std::to_string(s.minorVersion)},
      {"length", s.statedLength},
      {"valid", s.validation == discovery::kPibOk},
      {"check", validationText(s.validation)},
      {"checksumHolds", s.checksumHolds},
      {"mac", formatMac(s.mac)},
      {"network", s.publicNetwork ? nlohmann::ordered_json(discovery::kPublicAvNetworkName) : nullptr},
      {"public", s.publicNetwork},
      {"manufacturer", s.manufacturer}};
  out << root.dump() << '\n';
}

// Runs on the stack's worker.
int pibRead(CliContext& context, LocalStack& stack, UserInterface& ui, const std::optional<std::string>& outPath) {
  if (!startAvStack(context, stack, "pib read")) return kExitFailure;
  const upgrade::UpgradeServices services(stack.layer, stack.lock, ui, context.workdir().string());
  std::vector<std::uint8_t> block;
  Mac device{};
  if (upgrade::readDeviceParameterBlock(services, upgrade::snapshotTarget(stack.device), block, device) !=
      upgrade::BackupRead::Read) {
    context.error("pib read: the local adapter's parameter block could not be read");
    return kExitFailure;
  }
  std::string written;
  if (outPath) {
    if (writeFileAtomically(*outPath, block, FileMode::OwnerOnly)) written = *outPath;
  } else {
    written = upgrade::saveParameterBlockBackup(context.workdir().string(), device, upgrade::todayText(), block);
  }
  if (written.empty()) {
    context.error("pib read: the block could not be written" + (outPath ? " to " + *outPath : std::string()));
    return kExitFailure;
  }
  context.out() << "Parameter block of " << formatMac(device) << " (" << block.size() << " bytes) written to "
                << written << '\n';
  printSummary(context.out(), discovery::summarizeParameterBlock(block));
  return kExitOk;
}

int pibRead(CliContext& context, Arguments& args) {
  const std::optional<std::string> outPath = args.value("--out");
  if (!context.finishArguments(args, "pib read")) return kExitUsage;
  app::StreamUserInterface ui;
  LocalStack stack(context, ui);
  return stack.call([&] { return pibRead(context, stack, ui, outPath); });
}

// Limits how much pib show loads into memory. A file of exactly this size is still accepted.
constexpr std::uintmax_t kLargestBlockFile = discovery::kPibMaxChecksumLength;

int pibShow(CliContext& context, Arguments& args) {
  const bool json = args.flag("--json");
  const std::optional<std::string> path = args.positional();
  if (!context.finishArguments(args, "pib show")) return kExitUsage;
  if (!path) {
    context.error("pib show: give the parameter block file");
    return kExitUsage;
  }
  std::error_code error;
  // With an error_code, file_size does not throw. On failure it returns the largest uintmax_t,
  // which also exceeds the limit, so the message has to look at error first to say "cannot be
  // read" and not "too large".
  const std::uintmax_t size = std::filesystem::file_size(*path, error);
  if (error || size > kLargestBlockFile) {
    context.error("pib show: " + *path + (error ? " cannot be read" : " is too large for a parameter block"));
    return kExitFailure;
  }
  std::ifstream in(*path, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function named block. Binary mode above keeps the bytes free of line-end
  // translation.
  const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators work on the stream buffer and do not set the stream's state, so after a normal
  // read the stream is still good. A file that could not be opened has failbit without eofbit and
  // ends here.
  if (!in.good() && !in.eof()) {
    context.error("pib show: " + *path + " cannot be read");
    return kExitFailure;
  }
  const discovery::ParameterBlockSummary summary = discovery::summarizeParameterBlock(block);
  if (json) {
    printJson(context.out(), summary);
  } else {
    context.out() << "Parameter block " << *path << '\n';
    printSummary(context.out(), summary);
  }
  // The summary is printed in either case; only the status differs. A block of another version
  // passes because its content was not checked, while a failed content rule or a wrong length
  // gives failure.
  return summary.validation == discovery::kPibOk || summary.validation == discovery::kPibNotVersion33
             ? kExitOk
             : kExitFailure;
}

}  // namespace

// An empty optional equals neither word, so a missing subcommand gets the same message as an
// unknown one. The word is taken off args here, which leaves FILE as the next positional for
// pibShow.
int runPib(CliContext& context, Arguments& args) {
  const std::optional<std::string> what = args.positional();
  if (what == "read") return pibRead(context, args);
  if (what == "show") return pibShow(context, args);
  context.error("pib: say \"read\" or \"show FILE\"");
  return kExitUsage;
}

}  // namespace corvane::cli
