// link MAC [--json|--csv]: the quality of the link between the local AV
// adapter and the station MAC: both tone maps (bits per carrier, their
// average, the rate each gives) and the link's counters. Text by default;
// --json one object; --csv one row per carrier.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>

#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/local_stack.h"
#include "diagnostics/link_quality.h"
#include "platform/mac.h"

namespace corvane::cli {

namespace {

using diagnostics::DirectionQuality;
using diagnostics::LinkQuality;

// Rounds value to the given number of decimals: fixed(85.26, 1) gives "85.3". The buffer takes 31
// characters and the end mark, and snprintf cuts a longer text instead of writing past it.
std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The rate and the average go through text and back, so that the JSON numbers carry no digits
// beyond the rounding: 123.456 becomes "123.5" and then 123.5. The bits of the single carriers go
// out unrounded, while the CSV rows give them with two decimals.
nlohmann::ordered_json directionJson(const DirectionQuality& d) {
  return {{"rateMbps", std::stod(fixed(d.rateMbps, 1))},
          {"averageBits", std::stod(fixed(d.averageBits, 2))},
          {"slots", d.slotCount},
          {"bits", d.bitsPerCarrier}};
}

// Gives JSON null when no counters were read. The "counters" key then stays in the object, and a
// count of 0 is a real zero.
nlohmann::ordered_json countersJson(const LinkQuality& q) {
  if (!q.countersRead) return nullptr;
  const mme::LinkCounters& c = q.counters;
  return {{"transmit",
           {{"acknowledged", c.txAcknowledged},
            {"collided", c.txCollided},
            {"failed", c.txFailed},
            {"blocksPassed", c.txBlocksPassed},
            {"blocksFailed", c.txBlocksFailed}}},
          {"receive",
           {{"acknowledged", c.rxAcknowledged},
            {"failed", c.rxFailed},
            {"blocksPassed", c.rxBlocksPassed},
            {"blocksFailed", c.rxBlocksFailed}}}};
}

void printJson(std::ostream& out, const LinkQuality& q, const Mac& local) {
  // The spacing keeps six decimals where the first frequency keeps four, because a reader who adds
  // it up carrier by carrier adds up its rounding error too: at most 0.0000005 MHz a step, so
  // 0.0005 MHz after 1000 steps.
  const nlohmann::ordered_json root = {
      {"station", formatMac(q.station)},
      {"local", formatMac(local)},
      {"carriers",
       {{"count", mme::kCarrierCount},
        {"firstMHz", std::stod(fixed(mme::carrierFrequencyMHz(0), 4))},
        {"spacingMHz", std::stod(fixed(mme::kCarrierSpacingMHz, 6))}}},
      {"transmit", directionJson(q.transmit)},
      {"receive", directionJson(q.receive)},
      {"counters", countersJson(q)}};
  out << root.dump() << '\n';
}

void printCsv(std::ostream& out, const LinkQuality& q) {
  out << "carrier,frequencyMHz,transmitBits,receiveBits\n";
  // Both directions are indexed up to kCarrierCount, so each bitsPerCarrier must hold at least
  // that many values. The columns must keep the order of the header line above.
  for (std::size_t i = 0; i < mme::kCarrierCount; ++i)
    out << i << ',' << fixed(mme::carrierFrequencyMHz(i), 4) << ',' << fixed(q.transmit.bitsPerCarrier[i], 2)
        << ',' << fixed(q.receive.bitsPerCarrier[i], 2) << '\n';
}

void printText(std::ostream& out, const LinkQuality& q, const Mac& local) {
  // The singular is for exactly 1 slot; 0 takes the plural. The names passed in are padded to one
  // width so that the values line up.
  auto line = [&](const char* name, const DirectionQuality& d) {
    out << name << fixed(d.rateMbps, 1) << " Mbit/s, " << fixed(d.averageBits, 2) << " bits per carrier on average, "
        << d.slotCount << (d.slotCount == 1 ? " tone-map slot\n" : " tone-map slots\n");
  };
  out << "Link between the local adapter " << formatMac(local) << " and " << formatMac(q.station) << '\n';
  line("  Transmit: ", q.transmit);
  line("  Receive:  ", q.receive);
  // Leaves before q.counters is touched; the lines below would otherwise show counts that nobody
  // read.
  if (!q.countersRead) {
    out << "  Counters: the adapter gave none\n";
    return;
  }
  const mme::LinkCounters& c = q.counters;
  out << "  Transmitted frames: " << c.txAcknowledged << " acknowledged, " << c.txCollided << " collided, "
      << c.txFailed << " failed; blocks: " << c.txBlocksPassed << " passed, " << c.txBlocksFailed << " failed\n"
      << "  Received frames:    " << c.rxAcknowledged << " acknowledged, " << c.rxFailed
      << " failed; blocks: " << c.rxBlocksPassed << " passed, " << c.rxBlocksFailed << " failed\n";
}

// Runs on the stack's worker.
int readAndPrint(CliContext& context, LocalStack& stack, const Mac& station, bool json, bool csv) {
  if (!startAvStack(context, stack, "link")) return kExitFailure;
  diagnostics::LinkQualityRead read;
  {
    std::lock_guard lock(stack.lock);
    read = diagnostics::readLinkQuality(stack.layer, stack.discovery.currentCard(), station);
  }
  if (!read.ok) {
    context.error("link: " + read.error);
    return kExitFailure;
  }
  const Mac local = stack.device.deviceMac();
  if (json) printJson(context.out(), read.quality, local);
  else if (csv) printCsv(context.out(), read.quality);
  else printText(context.out(), read.quality, local);
  return kExitOk;
}

}  // namespace

int runLink(CliContext& context, Arguments& args) {
  const bool json = args.flag("--json");
  const bool csv = args.flag("--csv");
  const std::optional<std::string> macText = args.positional();
  if (!context.finishArguments(args, "link")) return kExitUsage;
  const std::optional<Mac> station = macText ? parseMac(*macText) : std::nullopt;
  if (!station || (json && csv)) {
    context.error(station ? "link: give --json or --csv, not both"
                          : "link: give the station's MAC address (00:B0:52:..)");
    return kExitUsage;
  }
  app::StreamUserInterface ui;
  LocalStack stack(context, ui);
  return stack.call([&] { return readAndPrint(context, stack, *station, json, csv); });
}

}  // namespace corvane::cli
