// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/report_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diagnostics/secret_masks.h"
#include "diagnostics/time_text.h"
#include "discovery/local_device.h"
#include "discovery/remote_records.h"
#include "platform/version.h"
#include "platform/mac.h"
#include "security/keys.h"

namespace corvane::diagnostics {

namespace {

using discovery::CardNetwork;
using discovery::fixedText;
using discovery::RemoteDevice;

// Formats in two passes: the first only measures the length, the second writes into a string of
// that size. The first pass uses up args, so the second needs its own copy. A formatting error or
// an empty result gives an empty string.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The size passed is one more than the text because vsnprintf also writes a terminator, which
  // lands on the string's own closing null.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

std::string cut(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

// Writes one report from the caller's input to the caller's sink. It holds references only, so
// input, host and sink must outlive it, and run is meant to be called once because it moves
// hostMacs_ out.
class Builder {
 public:
  Builder(ReportInput& input, const HostInfo& host, ReportSink& sink)
      : in_(input), host_(host), out_(sink), prefs_(*input.preferences) {}

  std::vector<std::string> run() {
    out_.startSystem();
    // An adapter count above the size of the card table is cut to it, so that writeCard does not
    // index past the end.
    const int cards = std::min<int>(in_.adapterCount, discovery::kCardNetworkCount);
    for (int card = 0; card < cards; ++card) writeCard(card);
    writeHost();
    writeRemoteDevices();
    return std::move(hostMacs_);
  }

 private:
  bool technical() const { return prefs_.diagnosticsLevel >= kTechnicalLevel; }

  std::string vendorOf(const Mac& mac) const {
    return in_.vendors->lookupVendor(mac, prefs_.oemOui, prefs_.oemVendorName);
  }

  // The index counts from 0 but is printed from 1. A card with either address zero writes nothing,
  // not even the empty closing line, and its localPresent is cleared in the caller's record.
  void writeCard(int index) {
    CardNetwork& card = (*in_.cards)[static_cast<std::size_t>(index)];
    if (card.cardMac == kZeroMac || card.localMac == kZeroMac) {
      card.localPresent = 0;
      return;
    }
    out_.line(format("On NIC #%d MAC = ", index + 1) + formatMac(card.cardMac));
    if (card.localPresent)
      writeLocalDevice(index, card);
    else
      out_.line(kNoDeviceText);
    out_.line("");
  }

  void writeLocalDevice(int index, CardNetwork& card) {
    out_.line(format("   HomePlug Device #%d MAC = ", 1) + formatMac(card.localMac));
    // The list takes the address of the network card, not that of the HomePlug device printed just
    // above.
    hostMacs_.push_back(cut(formatMac(card.cardMac), kHostMacTextMax));
    // The default name is stored in the caller's card record, not just printed. This has to come
    // before the next line, which reads the name back from the record.
    if (fixedText(card.networkName).empty())
      discovery::setFixedText(card.networkName, in_.currentIsAv ? security::kDefaultAvNetworkName
                                                                : security::kDefaultHp1NetworkName);
    out_.line("   Network name: " + shownNetworkName(fixedText(card.networkName)));
    const LocalIdentityTexts& texts = in_.texts;
    // Only a Turbo device at the technical level shows the vendor and product it reported;
    // otherwise the vendor is looked up from the device's MAC address.
    if (technical() && card.localType == discovery::kTypeTurbo)
      out_.line(format("   Vendor: %s, Product: %s.", texts.turboVendor.c_str(), texts.turboProduct.c_str()));
    else
      out_.line("   Vendor: " + vendorOf(card.localMac));
    if (card.localType == discovery::kTypeTurbo)
      out_.line(format("   Firmware:MAC %s   ( %s )", texts.turboVersion.c_str(), texts.turboFirmware.c_str()));
    else if (card.localType == discovery::kTypeAv)
      writeAvFirmware(texts);
    else
      out_.line("   Firmware: HP 1.0");
    if (technical()) writeCardCounters(index, card);
  }

  void writeAvFirmware(const LocalIdentityTexts& texts) {
    out_.line(format("   Firmware: %s ", texts.avVersion.c_str()));
    // Newer chips do not name themselves in their version text as the Intellon ones do.
    if (!texts.avChip.empty() && texts.avVersion.find(texts.avChip) == std::string::npos)
      out_.line("   Chip: " + texts.avChip);
  }

  void writeCardCounters(int index, const CardNetwork& card) {
    const LocalCounters& c = in_.counters[static_cast<std::size_t>(index)];
    // The counters are 32-bit, and the braces widen them to the long that %ld expects, without
    // allowing a narrowing conversion.
    out_.line(format("   Reads: %ld (%ld KB), Writes: %ld (%ld KB)", long{c.readCount}, long{c.readKb},
                     long{c.writeCount}, long{c.writeKb}));
    const discovery::RateStats& stats = card.networkStats;
    out_.line(format("   Drops = %ld, Fails = %ld, Highest = %.2f Mbps. Lowest = %.2f Mbps", long{stats.drops},
                     long{stats.fails}, stats.highestMbps, stats.lowestMbps));
  }

  void writeHost() {
    out_.line("Computer network name: " + cut(host_.computerName, kHostTextMax));
    out_.line("User name: " + cut(host_.userName, kHostTextMax));
    out_.line(format("Microprocessor: %d", host_.processorType));
    out_.line(host_.osText);
    out_.line(" ");
    out_.line(std::string(fixedTitle()) + "    " + host_.moduleVersion);
    out_.line(format("Library: %-14s", kLibraryName));
  }

  // The title is a fixed-size field that may fill its array without a terminator, so the search
  // for the end is bounded. The view points into the preferences and copies nothing.
  std::string_view fixedTitle() const {
    const std::size_t n = strnlen(prefs_.programTitle, sizeof prefs_.programTitle);
    return std::string_view(prefs_.programTitle, n);
  }

  // The section is started before the card number is checked. With no valid current card, the text
  // form still gets its table heading and the list form still empties its history.
  void writeRemoteDevices() {
    out_.startRemoteDevices();
    if (in_.currentCard < 0 || in_.currentCard >= static_cast<int>(discovery::kCardNetworkCount)) return;
    const CardNetwork& card = (*in_.cards)[static_cast<std::size_t>(in_.currentCard)];
    for (const RemoteDevice& slot : card.remotes) {
      // Skips slots without an address, and the local device itself if it appears among the
      // remotes.
      if (slot.mac == kZeroMac || slot.mac == card.localMac) continue;
      const store::DeviceRecord* record = recordOf(*in_.database, in_.database->findRecordByMac(slot.mac));
      if (!record) continue;
      writeRemoteDevice(slot, *record);
      out_.endRemoteDevice();
    }
  }

  // The line must come first, since cells attach to the last row. The eight columns follow the
  // order of kRemoteColumnsHeading, so a change here needs the same change there. The technical
  // level appends six more cells: replies, misses, drops, fails, highest and lowest rate.
  void writeRemoteDevice(const RemoteDevice& slot, const store::DeviceRecord& record) {
    out_.line(fixedText(record.recordName));
    out_.cell(formatMac(slot.mac));
    const std::string_view password = fixedText(record.devicePassword);
    out_.cell(password.empty() ? std::string(kNotEnteredText) : maskedPassword(password));
    out_.cell(rateCell(slot.rates.currentMbps));
    out_.cell(shownNetworkName(fixedText(record.recordNetworkName)));
    out_.cell(lastSeenText(record.lastSeenTime, prefs_.twelveHourTime != 0));
    if (slot.remoteType == discovery::kRemoteTurbo && technical())
      out_.cell(std::string(fixedText(slot.vendorText)) + " " + std::string(fixedText(slot.productText)));
    else
      out_.cell(vendorOf(slot.mac));
    out_.cell(firmwareCell(slot));
    if (!technical()) return;
    out_.cell(format("%ld", long{slot.replyCount}));
    out_.cell(format("%ld", long{slot.missCount}));
    out_.cell(format("%ld", long{slot.rates.drops}));
    out_.cell(format("%ld", long{slot.rates.fails}));
    out_.cell(format("%.2f", slot.rates.highestMbps));
    out_.cell(format("%.2f", slot.rates.lowestMbps));
  }

  static std::string firmwareCell(const RemoteDevice& slot) {
    const std::string firmware(fixedText(slot.firmwareText));
    if (slot.remoteType == discovery::kRemoteTurbo) return "MAC " + firmware;
    if (slot.remoteType == discovery::kRemoteAv) return firmware;
    return "HP 1.0";
  }

  ReportInput& in_;
  const HostInfo& host_;
  ReportSink& out_;
  const store::Preferences& prefs_;
  std::vector<std::string> hostMacs_;
};

}  // namespace

// Index 1 gives record(0), and an index equal to recordCount() gives the last record. The pointer
// refers into the database and is not a copy.
const store::DeviceRecord* recordOf(const store::DeviceDatabase& database, int index) {
  if (index < 1 || index > database.recordCount()) return nullptr;
  return &database.record(index - 1);
}

// The fraction is dropped, not rounded: 85.6 gives "85", 7.9 gives "07" and 0.4 gives "00". Only a
// rate of exactly 0 counts as not known.
std::string rateCell(double mbps) {
  if (mbps == 0) return "?";
  // Whole Mbps; a NaN or an absurd value must not overflow the conversion.
  const double whole = std::trunc(mbps);
  // A NaN does not compare equal to 0, so it passes the first test and is caught here.
  if (!std::isfinite(whole) || std::fabs(whole) > 1e15) return "?";
  return format("%.2ld", static_cast<long>(whole));
}

std::vector<std::string> buildReport(ReportInput& input, const HostInfo& host, ReportSink& sink) {
  // This check must come before the Builder is made, because its constructor already dereferences
  // preferences.
  if (!input.cards || !input.database || !input.vendors || !input.preferences) return {};
  return Builder(input, host, sink).run();
}

// Without preferences the text is empty and hostMacList is left untouched. If only the cards,
// database or vendors are absent, the heading is still written and hostMacList becomes empty.
std::string reportText(ReportInput& input, const HostInfo& host, std::int64_t now,
                       std::vector<std::string>* hostMacList) {
  if (!input.preferences) return {};
  const store::Preferences& prefs = *input.preferences;
  TextSink sink;
  sink.raw("Diagnostics Report:\t\t\t\t\t" + calendarText(now) + "\n");
  sink.raw(std::string(kReleasedPrefix) + kReleaseDate + "\n");
  sink.raw(std::string(prefs.noticeText, strnlen(prefs.noticeText, sizeof prefs.noticeText)) + "\n\n");
  sink.raw("Host Computer Information:\n");
  // No line end is needed after the rule, because TextSink begins each line with one.
  sink.raw(std::string(kRuleLength, '-'));
  std::vector<std::string> macs = buildReport(input, host, sink);
  if (hostMacList) *hostMacList = std::move(macs);
  return sink.text();
}

}  // namespace corvane::diagnostics
