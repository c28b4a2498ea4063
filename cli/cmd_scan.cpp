// SPDX-License-Identifier: GPL-3.0-or-later
// scan [--cycles N] [--json]: finds the local device on every card, scans each
// card with a local device for N cycles, gives every new device a record
// named "Device n", saves the device database and prints what was found.
// Keys and passwords are never printed.
#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/device_session.h"
#include "cli/scan_run.h"
#include "discovery/discovery.h"
#include "platform/terminal_text.h"
#include "store/database.h"
#include "store/preferences.h"

namespace corvane::cli {

namespace {

using discovery::CardNetwork;
using discovery::Discovery;
using discovery::RemoteDevice;

constexpr int kDefaultCycles = 1;
constexpr int kMaxCycles = 10000;

// Without the option the default applies. Otherwise the whole text must be a number in range: "0"
// and "10000" pass, while "10001", "-3", "5x", "+5" and an empty text give nullopt. For "5x",
// from_chars stops at the x without an error, and only the comparison of end with the end of the
// text catches it.
std::optional<int> parseCycles(const std::optional<std::string>& text) {
  if (!text) return kDefaultCycles;
  int cycles = -1;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), cycles);
  if (error != std::errc() || end != text->data() + text->size() || cycles < 0 || cycles > kMaxCycles)
    return std::nullopt;
  return cycles;
}

// Holds its own copies of the texts, like the two structs below, so the reports can be printed
// after the run has been finished.
struct LocalReport {
  std::string family, type, mac, chip, firmware;
};

// An empty name means that the device has no record; a record with an empty name is a different
// case. Absent devices are kept too, with present set to false.
struct RemoteReport {
  std::string mac;
  std::optional<std::string> name;
  bool present;
  std::string type;
  int rateMbps;
  std::string vendor, firmware;
};

// Without local, networkName stays empty and networkPublic false, which says nothing about a
// network. reportCard fills this struct by position, so a field that is added or moved here must
// be changed there as well.
struct CardReport {
  int index;
  std::string interface, mac;
  std::optional<std::string> error;  // why the card did not open: "permission" or "failed"
  std::optional<LocalReport> local;
  std::string networkName;
  bool networkPublic;
  std::vector<RemoteReport> remotes;
};

// Any type other than the two tested counts as "hp1". Remote devices have constants of their own,
// so their types go through remoteTypeOf and not through here.
std::string familyOf(std::int32_t deviceType) {
  if (deviceType == discovery::kTypeAv) return "av";
  if (deviceType == discovery::kTypeTurbo) return "turbo";
  return "hp1";
}

std::string remoteTypeOf(std::int32_t remoteType) {
  if (remoteType == discovery::kRemoteAv) return "av";
  if (remoteType == discovery::kRemoteTurbo) return "turbo";
  return "hp1";
}

// Keeps "no text" (null) apart from an empty text (""). Both branches are spelled out as JSON
// values because the conditional operator needs a common type.
nlohmann::ordered_json textOrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json localJson(const std::optional<LocalReport>& local) {
  if (!local) return nullptr;
  return {{"family", local->family}, {"type", local->type}, {"mac", local->mac},
          {"chip", local->chip},     {"firmware", local->firmware}};
}

void printJson(std::ostream& out, const std::vector<CardReport>& cards) {
  // Starts as an explicit array, as remotes does below, because a default JSON value is null: with
  // no cards the output must hold [] for a reader that loops over it.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const CardReport& card : cards) {
    nlohmann::ordered_json remotes = nlohmann::ordered_json::array();
    for (const RemoteReport& r : card.remotes)
      remotes.push_back({{"mac", r.mac},
                         {"name", textOrNull(r.name)},
                         {"present", r.present},
                         {"type", r.type},
                         {"rateMbps", r.rateMbps},
                         {"vendor", r.vendor},
                         {"firmware", r.firmware}});
    // Each key is written for each card, also for one that did not open: "local" is then null if
    // no device is present, and "network" has an empty name.
    list.push_back({{"index", card.index},
                    {"interface", card.interface},
                    {"mac", card.mac},
                    {"error", textOrNull(card.error)},
                    {"local", localJson(card.local)},
                    {"network", {{"name", card.networkName}, {"public", card.networkPublic}}},
                    {"remotes", remotes}});
  }
  // Texts come from the devices: odd bytes are replaced, never a reason to fail.
  out << nlohmann::ordered_json{{"schema", kJsonSchemaVersion}, {"cards", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
      << "\n";
}

void printLines(std::ostream& out, const std::vector<CardReport>& cards) {
  if (cards.empty()) out << "No Ethernet cards found.\n";
  for (const CardReport& card : cards) {
    out << "Card " << card.index << ": " << card.interface << " (" << card.mac << ")\n";
    // An unopened card ends here, before the test of local, so that it is not reported as a card
    // on which no adapter answered.
    if (card.error) {
      out << "  Not opened: " << (*card.error == "permission" ? "capture is not permitted" : "it failed") << ".\n";
      continue;
    }
    if (!card.local) {
      out << "  No powerline adapter answered on this card.\n";
      continue;
    }
    // The tests above make sure that local holds a value. Chip and firmware bring their own comma,
    // so an empty one leaves no gap in the line.
    const LocalReport& local = *card.local;
    out << "  Local device: " << local.type << " " << local.mac;
    if (!local.chip.empty()) out << ", " << local.chip;
    if (!local.firmware.empty()) out << ", firmware " << local.firmware;
    out << "\n  Network: " << card.networkName << (card.networkPublic ? " (public)" : " (private)") << "\n"
        << "  Powerline devices: " << card.remotes.size() << "\n";
    // The number printed above is the size of this list, so it includes the devices shown as
    // absent.
    for (const RemoteReport& r : card.remotes)
      out << "    " << r.name.value_or("(no record)") << "  " << r.mac << "  "
          << (r.present ? "present" : "absent") << "  " << r.type << "  " << r.rateMbps << " Mbit/s  " << r.vendor
          << (r.firmware.empty() ? "" : "  ") << r.firmware << "\n";
  }
}

void printText(std::ostream& terminal, const std::vector<CardReport>& cards) {
  // Names, firmware and vendor texts come from devices and files: shown escaped, never obeyed.
  std::ostringstream out;
  // The text is built in full first, so that one pass of escaping covers every device text in it;
  // a new field in printLines needs no escaping of its own.
  printLines(out, cards);
  terminal << escapeControlCharacters(out.str());
}

// Copies what the scan left for one card into plain values. The card number indexes both the
// networks and the local devices, so the caller must keep it within both; it is not checked here.
CardReport reportCard(ScanRun& run, int card) {
  Discovery& discovery = run.discovery();
  store::DeviceDatabase& database = run.database();
  const store::Preferences& preferences = run.preferences();
  const CardNetwork& network = discovery.cards()[static_cast<std::size_t>(card)];
  const discovery::LocalDevice& local = discovery.localDevice(card);
  CardReport out{card, run.link().deviceName(card), formatMac(run.link().cardMac(card)), std::nullopt,
                 std::nullopt, "", false, {}};
  // The reason is asked for only when the card is not open. "permission" is also the word
  // printLines compares with, so the two must change together.
  if (!run.link().isOpen(card))
    out.error = run.link().openFailure(card) == link::OpenFailure::NotPermitted ? "permission" : "failed";
  if (local.present) {
    const discovery::LocalTexts& texts = discovery.localTexts(card);
    out.local = LocalReport{familyOf(local.deviceType), discovery.deviceTypeName(card), formatMac(local.deviceMac),
                            texts.chip, texts.firmware};
    out.networkName = std::string(discovery::fixedText(network.networkName));
    // Uses the name stored by the line before, so the order matters. The second argument is true
    // for kTypeAv alone; a turbo device passes false.
    out.networkPublic = discovery::isPublicNetwork(out.networkName, local.deviceType == discovery::kTypeAv);
  }
  for (const RemoteDevice& slot : network.remotes) {
    // A zero address marks a slot without a device. A slot with an address but present at 0 is
    // still listed.
    if (slot.mac == kZeroMac) continue;
    std::optional<std::string> name;
    // The name comes from the device database, not from the device. Without a record it stays
    // empty and shows as null in JSON or "(no record)" in text.
    if (const store::DeviceRecord* record = database.recordAt(database.findRecordByMac(slot.mac)))
      name = std::string(discovery::fixedText(record->recordName));
    out.remotes.push_back({formatMac(slot.mac), name, slot.present != 0, remoteTypeOf(slot.remoteType),
                           static_cast<int>(slot.rates.currentMbps),
                           run.vendors().lookupVendor(slot.mac, preferences.oemOui, preferences.oemVendorName),
                           std::string(discovery::fixedText(slot.firmwareText))});
  }
  return out;
}

std::vector<CardReport> report(ScanRun& run) {
  std::vector<CardReport> cards;
  // Stops at the smaller of the two limits, because reportCard also looks up the local device of
  // each card: with more adapters than kLocalDeviceCount, the rest are left out.
  for (int card = 0; card < run.link().adapterCount() && card < discovery::kLocalDeviceCount; ++card)
    cards.push_back(reportCard(run, card));
  return cards;
}

}  // namespace

int runScan(CliContext& context, Arguments& args) {
  const bool json = args.flag("--json");
  const std::optional<std::string> cyclesText = args.value("--cycles");
  if (!context.finishArguments(args, "scan")) return kExitUsage;
  const std::optional<int> cycles = parseCycles(cyclesText);
  if (!cycles) {
    context.error("scan: --cycles needs a whole number from 0 to " + std::to_string(kMaxCycles));
    return kExitUsage;
  }
  const store::Preferences preferences = context.loadPreferences();
  ScanRun run(context, preferences);
  const ScanRun::Result result = run.scan(*cycles);
  if (result == ScanRun::Result::CardsFailed) return kExitFailure;
  const std::vector<CardReport> cards = run.call([&] { return report(run); });
  if (result == ScanRun::Result::NotPermitted) {
    // Nothing was scanned: the database stays as it was.
    if (json) printJson(context.out(), cards);
    return kExitNoPermission;
  }
  const bool contested = run.call([&] { return reportContestedCards(context, run.discovery(), run.link()); });
  const bool saved = run.finish();
  json ? printJson(context.out(), cards) : printText(context.out(), cards);
  if (result == ScanRun::Result::NoLocalDevice) {
    if (!contested) context.error(kNoLocalDeviceText);
    return kExitFailure;
  }
  return saved ? kExitOk : kExitNotSaved;
}

}  // namespace corvane::cli
