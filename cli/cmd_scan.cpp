// scan [--cycles N] [--json]: finds the local device on every card, scans each
// card with a local device for N cycles, gives every new device a record
// named "Device n", saves the device database and prints what was found.
// Keys and passwords are never printed.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "mme/message_layer.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"

namespace corvane::cli {

namespace {

using discovery::CardNetwork;
using discovery::Discovery;
using discovery::RemoteDevice;

constexpr int kDefaultCycles = 1;
constexpr int kMaxCycles = 10000;
constexpr int kMissesTillDrop = 3;  // as the Main page starts the engine
constexpr int kTickLimitPerCycle = 100000;  // a cycle that never ends is a fault, not a wait

std::optional<int> parseCycles(const std::optional<std::string>& text) {
  if (!text) return kDefaultCycles;
  int cycles = -1;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), cycles);
  if (error != std::errc() || end != text->data() + text->size() || cycles < 0 || cycles > kMaxCycles)
    return std::nullopt;
  return cycles;
}

struct LocalReport {
  std::string family, type, mac, chip, firmware;
};

struct RemoteReport {
  std::string mac;
  std::optional<std::string> name;
  bool present;
  std::string type;
  int rateMbps;
  std::string vendor, firmware;
};

struct CardReport {
  int index;
  std::string interface, mac;
  std::optional<LocalReport> local;
  std::string networkName;
  bool networkPublic;
  std::vector<RemoteReport> remotes;
};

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

nlohmann::ordered_json textOrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json localJson(const std::optional<LocalReport>& local) {
  if (!local) return nullptr;
  return {{"family", local->family}, {"type", local->type}, {"mac", local->mac},
          {"chip", local->chip},     {"firmware", local->firmware}};
}

void printJson(std::ostream& out, const std::vector<CardReport>& cards) {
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
    list.push_back({{"index", card.index},
                    {"interface", card.interface},
                    {"mac", card.mac},
                    {"local", localJson(card.local)},
                    {"network", {{"name", card.networkName}, {"public", card.networkPublic}}},
                    {"remotes", remotes}});
  }
  // Texts come from the devices: odd bytes are replaced, never a reason to fail.
  out << nlohmann::ordered_json{{"cards", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
      << "\n";
}

void printText(std::ostream& out, const std::vector<CardReport>& cards) {
  if (cards.empty()) out << "No Ethernet cards found.\n";
  for (const CardReport& card : cards) {
    out << "Card " << card.index << ": " << card.interface << " (" << card.mac << ")\n";
    if (!card.local) {
      out << "  No powerline adapter answered on this card.\n";
      continue;
    }
    const LocalReport& local = *card.local;
    out << "  Local device: " << local.type << " " << local.mac;
    if (!local.chip.empty()) out << ", " << local.chip;
    if (!local.firmware.empty()) out << ", firmware " << local.firmware;
    out << "\n  Network: " << card.networkName << (card.networkPublic ? " (public)" : " (private)") << "\n"
        << "  Powerline devices: " << card.remotes.size() << "\n";
    for (const RemoteReport& r : card.remotes)
      out << "    " << r.name.value_or("(no record)") << "  " << r.mac << "  "
          << (r.present ? "present" : "absent") << "  " << r.type << "  " << r.rateMbps << " Mbit/s  " << r.vendor
          << (r.firmware.empty() ? "" : "  ") << r.firmware << "\n";
  }
}

// Everything a scan works with, for the cards of one command run.
class ScanRun {
 public:
  ScanRun(CliContext& context, const store::Preferences& preferences)
      : context_(context),
        preferences_(preferences),
        link_(context.backend(), context.clock()),
        layer_(link_),
        database_(databasePath(context, preferences), ui_),
        discovery_(link_, layer_, database_, lock_) {
    vendors_.loadVendorTable((context.workdir() / store::kVendorTableFileName).string());
    discovery_.settings.diagnosticsLevel = preferences.diagnosticsLevel;
    discovery_.settings.workingFolder = context.workdir().string();
    database_.detection.openAllCards = [this] { link_.openAllCards(); };
    database_.detection.detectAvLocalDevices = [this] { return discovery_.detectAvLocalDevices(); };
    database_.detection.detectTurboLocalDevices = [this] { return discovery_.detectTurboLocalDevices(); };
    // The Main page's refresh, database half: every device seen gets a record.
    discovery_.services.refreshDeviceViews = [this](int phase) {
      if (phase == discovery::kFullStepPhase) ++fullSteps_;
      discovery::recordNewDevices(database_, discovery_.currentNetwork(), &discovery_.pendingAssignment);
    };
  }

  int run(int cycles, bool json);

 private:
  static std::string databasePath(const CliContext& context, const store::Preferences& preferences) {
    return (context.workdir() / store::databaseFileName(preferences.programTitle)).string();
  }
  void loadDatabase();
  bool scanCard(int card, int cycles);
  void runCycles(int cycles);
  std::vector<CardReport> report();
  CardReport reportCard(int card);

  CliContext& context_;
  const store::Preferences& preferences_;
  app::StreamUserInterface ui_;
  link::Link link_;
  mme::MessageLayer layer_;
  store::DeviceDatabase database_;
  store::VendorTable vendors_;
  link::DeviceLock lock_;  // held for the whole run: nothing else exchanges frames
  Discovery discovery_;
  int fullSteps_ = 0;
};

void ScanRun::loadDatabase() {
  database_.loadDatabase(discovery_.currentCardRef(), discovery_.cards());
  // Presence in the file is from the last run; this run finds its own.
  for (CardNetwork& card : discovery_.cards()) discovery::clearRemotePresence(card);
}

// The card becomes current, as the Main page's card selection makes it, and is scanned.
bool ScanRun::scanCard(int card, int cycles) {
  if (card != discovery_.currentCard()) {
    discovery_.setCurrentCard(card);
    discovery_.setCurrentIsTurbo(discovery_.localDevice(card).deviceType == discovery::kTypeTurbo);
    if (!discovery_.runFullScanStep()) return false;
    discovery_.startScanning();
  }
  runCycles(cycles);
  return true;
}

void ScanRun::runCycles(int cycles) {
  fullSteps_ = 0;
  for (int tick = 0; fullSteps_ < cycles && tick < kTickLimitPerCycle * cycles; ++tick) {
    discovery_.scanTimerTick();
    context_.clock().sleepMs(discovery_.timerIntervalMs());
  }
}

int ScanRun::run(int cycles, bool json) {
  std::lock_guard hold(lock_);
  if (!context_.openCards(link_)) return kExitFailure;
  loadDatabase();
  const auto period = static_cast<std::uint16_t>(std::clamp<std::int32_t>(preferences_.scanPeriod, 1, UINT16_MAX));
  bool found = discovery_.startScanEngine(period, kMissesTillDrop, true);
  if (found) {
    std::vector<int> withDevice;
    for (int card = 0; card < link_.adapterCount(); ++card)
      if (discovery_.localDevice(card).present) withDevice.push_back(card);
    for (const int card : withDevice) scanCard(card, cycles);
  }
  const std::vector<CardReport> cards = report();
  discovery_.stopScanning();
  if (database_.saveDatabase(discovery_.currentCard(), discovery_.cards()) == store::SaveResult::Failed)
    context_.error("the device database " + database_.path() + " could not be written");
  json ? printJson(context_.out(), cards) : printText(context_.out(), cards);
  if (!found) {
    context_.error("no powerline adapter answered on any card");
    return kExitFailure;
  }
  return kExitOk;
}

std::vector<CardReport> ScanRun::report() {
  std::vector<CardReport> cards;
  for (int card = 0; card < link_.adapterCount() && card < discovery::kLocalDeviceCount; ++card)
    cards.push_back(reportCard(card));
  return cards;
}

CardReport ScanRun::reportCard(int card) {
  const CardNetwork& network = discovery_.cards()[static_cast<std::size_t>(card)];
  const discovery::LocalDevice& local = discovery_.localDevice(card);
  CardReport out{card, link_.deviceName(card), formatMac(link_.cardMac(card)), std::nullopt, "", false, {}};
  if (local.present) {
    const discovery::LocalTexts& texts = discovery_.localTexts(card);
    out.local = LocalReport{familyOf(local.deviceType), discovery_.deviceTypeName(card), formatMac(local.deviceMac),
                            texts.chip, texts.firmware};
    out.networkName = std::string(discovery::fixedText(network.networkName));
    out.networkPublic = discovery::isPublicNetwork(out.networkName, local.deviceType == discovery::kTypeAv);
  }
  for (const RemoteDevice& slot : network.remotes) {
    if (slot.mac == kZeroMac) continue;
    std::optional<std::string> name;
    if (const store::DeviceRecord* record = database_.recordAt(database_.findRecordByMac(slot.mac)))
      name = std::string(discovery::fixedText(record->recordName));
    out.remotes.push_back({formatMac(slot.mac), name, slot.present != 0, remoteTypeOf(slot.remoteType),
                           static_cast<int>(slot.rates.currentMbps),
                           vendors_.lookupVendor(slot.mac, preferences_.oemOui, preferences_.oemVendorName),
                           std::string(discovery::fixedText(slot.firmwareText))});
  }
  return out;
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
  const store::Preferences preferences = store::loadPreferences(context.workdir().string());
  ScanRun run(context, preferences);
  return run.run(*cycles, json);
}

}  // namespace corvane::cli
