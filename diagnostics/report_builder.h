// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The diagnostics report: the network cards with their local devices, the
// host, and the remote devices of the current card that have a device
// record. One builder writes it to a text file or to the Diagnostics page's
// lists. It never writes a password, a key or a private network's name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/host_info.h"
#include "diagnostics/host_macs.h"
#include "diagnostics/report_sink.h"
#include "discovery/remote_records.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"

namespace corvane::diagnostics {

inline constexpr std::size_t kHostTextMax = 79;      // computer and user names
inline constexpr int kTechnicalLevel = 2;  // diagnosticsLevel that adds technical lines and columns
inline constexpr char kLibraryName[] = "libpcap";    // the capture library
inline constexpr char kReleasedPrefix[] = "Utility released ";  // the release date follows
inline constexpr char kNotEnteredText[] = "--- not entered ---";
inline constexpr char kNoDeviceText[] = "   No HomePlug Device Connected";

// The four counters of a card's local device (nothing counts them yet).
struct LocalCounters {
  std::int32_t readCount = 0;
  std::int32_t readKb = 0;
  std::int32_t writeCount = 0;
  std::int32_t writeKb = 0;
};

// The identification texts of the last Turbo and AV local devices.
struct LocalIdentityTexts {
  std::string turboVendor;
  std::string turboProduct;
  std::string turboVersion;
  std::string turboFirmware;
  std::string avVersion;
  std::string avChip;  // the chip's name as the version answer's device id gives it
};

// What the builder reads. The card records are written too: a card without
// a known address loses its localPresent, an unnamed network gets the
// family's public name.
struct ReportInput {
  int adapterCount = 0;
  discovery::CardNetworks* cards = nullptr;
  std::array<LocalCounters, discovery::kCardNetworkCount> counters{};
  int currentCard = 0;
  bool currentIsAv = false;
  LocalIdentityTexts texts;
  const store::DeviceDatabase* database = nullptr;
  const store::VendorTable* vendors = nullptr;
  const store::Preferences* preferences = nullptr;
};

// Cards, host and remote devices into the sink; returns hostMacList, the MAC
// text of every card that has a local device, in card order. An input
// without cards, database, vendors or preferences writes nothing.
std::vector<std::string> buildReport(ReportInput& input, const HostInfo& host, ReportSink& sink);

// The whole report file: heading with the time `now` (seconds since the
// epoch), release label and notice, then the builder's text.
std::string reportText(ReportInput& input, const HostInfo& host, std::int64_t now,
                       std::vector<std::string>* hostMacList = nullptr);

// The record of a 1-based index, or nullptr for 0 or an index past the count.
const store::DeviceRecord* recordOf(const store::DeviceDatabase& database, int index);

// The rate cell: "?" for exactly 0, else the whole Mbps, at least two digits.
std::string rateCell(double mbps);

}  // namespace corvane::diagnostics
