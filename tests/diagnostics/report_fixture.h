// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixed network for the report: five cards (an AV device with remote
// devices, one whose local address was never learnt, one whose device is
// gone, a Turbo device on a private network, a HomePlug 1.0 device), the
// device records, the vendor table and the preferences; times in UTC.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/report_builder.h"
#include "discovery/remote_records.h"
#include "platform/scripted_user_interface.h"
#include "security/keys.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"

namespace corvane::diagnostics::test {

using discovery::CardNetwork;
using discovery::RemoteDevice;
using discovery::setFixedText;

// Local time is UTC in these tests unless a test says otherwise.
inline void useTimeZone(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}

// Seconds since the epoch of a UTC date and time.
inline std::int64_t utc(int year, int month, int day, int hour, int minute, int second = 0) {
  // tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. timegm
  // reads the fields as UTC whatever TZ says.
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return static_cast<std::int64_t>(::timegm(&parts));
}

// The last byte is the card's number counted from 1, while card() counts from 0: kCard4 belongs to
// card(3).
inline constexpr Mac kCard1{0x02, 0x43, 0x56, 0x53, 0x00, 0x01};
inline constexpr Mac kCard2{0x02, 0x43, 0x56, 0x53, 0x00, 0x02};
inline constexpr Mac kCard3{0x02, 0x43, 0x56, 0x53, 0x00, 0x03};
inline constexpr Mac kCard4{0x02, 0x43, 0x56, 0x53, 0x00, 0x04};
inline constexpr Mac kCard5{0x02, 0x43, 0x56, 0x53, 0x00, 0x05};
inline constexpr Mac kLocalAv{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
inline constexpr Mac kRemoteAv{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};   // 85.3 Mbps, password
inline constexpr Mac kRemoteSlow{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03}; // 5 Mbps, private network
inline constexpr Mac kRemoteTurbo{0x00, 0x04, 0x87, 0x11, 0x22, 0x33}; // dropped, marked password
inline constexpr Mac kRemoteHp1{0x00, 0x12, 0xAB, 0x00, 0x00, 0x07};   // HomePlug 1.0
// Heard by the first card, but addRecords makes no record for it.
inline constexpr Mac kNoRecord{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x09};
inline constexpr Mac kGoneLocal{0x00, 0x04, 0x87, 0x00, 0x00, 0x03};
inline constexpr Mac kLocalTurbo{0x00, 0x04, 0x87, 0x00, 0x00, 0x04};
inline constexpr Mac kLocalHp1{0x00, 0x12, 0xAB, 0x00, 0x00, 0x05};

// Secrets the report must never show.
inline constexpr char kAvPassword[] = "DVGH-XSYC-MUFR-TKLB";
inline constexpr char kTurboPassword[] = "CHECK turbo-secret";
inline constexpr char kPrivateName[] = "Sunflower Garden";
inline constexpr char kTurboNetworkName[] = "Quiet Harbour";

// The three times fall on the day of the report: just after midnight, just after noon and in the
// afternoon. They are const and not constexpr because timegm runs at program start.
inline const std::int64_t kSeenNoon = utc(2026, 12, 18, 12, 30);
inline const std::int64_t kSeenMidnight = utc(2026, 12, 18, 0, 15);
inline const std::int64_t kSeenAfternoon = utc(2026, 12, 18, 15, 45);
inline const std::int64_t kReportTime = utc(2026, 12, 18, 16, 5, 9);

inline HostInfo fixedHost() {
  // Fixed values keep the report the same on whatever machine runs the tests.
  return HostInfo{"workbench", "tester", 8664, "OS Platform: Linux   V6.1, Build 0", "1.0.0"};
}

// A slot that is not present keeps its MAC, type and speed, as a device that dropped out does.
inline RemoteDevice remote(const Mac& mac, std::int32_t type, double mbps, bool present = true) {
  RemoteDevice slot;
  slot.present = present ? 1 : 0;
  slot.mac = mac;
  slot.remoteType = type;
  slot.rates.currentMbps = mbps;
  return slot;
}

// Owns everything a ReportInput points to, so an input must not outlive the network it came from.
// The constructor fills the cards and the records separately; they belong together only through
// equal MACs. Tests then change the public members directly, and inputs already handed out see
// those changes through their pointers.
class ReportNetwork {
 public:
  // The database path lies in a folder that is not meant to exist, so the records come from
  // addRecords and not from a file.
  explicit ReportNetwork(int diagnosticsLevel = 1) : database("/nonexistent/Corvane Utility.data", ui) {
    // Sets the zone for the whole process, and it stays set after this object is gone. A test that
    // needs another zone has to set it after constructing the network.
    useTimeZone("UTC0");
    preferences = store::defaultPreferences();
    preferences.diagnosticsLevel = static_cast<std::uint16_t>(diagnosticsLevel);
    store::setText(preferences.noticeText, "Copyright Corvane. All rights reserved.");
    // The vendor table is read from the source tree, so the tests need that tree at run time.
    vendors.loadVendorTable(std::string(CORVANE_SOURCE_DIR) + "/tests/diagnostics/golden/OUIList.txt");
    buildCards();
    addRecords();
    texts = {"Corvane Turbo", "PowerLink 85", "2.1.4", "PL85-2.1.4-r7", "INT6400-MAC-4-1-4102-00-3446-090101-FINAL-B",
             "INT6400"};
  }

  ReportInput input() {
    ReportInput in;
    // Matches the cards that buildCards fills, indexes 0 to 4.
    in.adapterCount = 5;
    // Addresses and not copies: a later change to the cards, records or preferences shows without
    // asking for a new input.
    in.cards = &cards;
    in.counters[0] = {0, 0, 0, 0};
    in.currentCard = 0;
    in.currentIsAv = true;
    in.texts = texts;
    in.database = &database;
    in.vendors = &vendors;
    in.preferences = &preferences;
    return in;
  }

  // Returns a reference, so writing through it changes the network itself. The index is not
  // checked.
  CardNetwork& card(int index) { return cards[static_cast<std::size_t>(index)]; }

  // Has to stay above database, whose constructor is given this object.
  ScriptedUserInterface ui;
  discovery::CardNetworks cards{};
  store::DeviceDatabase database;
  store::VendorTable vendors;
  store::Preferences preferences;
  LocalIdentityTexts texts;

 private:
  void buildCards() {
    CardNetwork& av = card(0);
    av.cardMac = kCard1;
    av.localPresent = 1;
    av.localType = 4;
    av.localMac = kLocalAv;  // network name left empty: the report names it
    // addRecord derives the key of a "HomePlugAV" record in the same way, so this card and the
    // records of that network hold equal keys.
    av.networkKey = security::deriveNetworkMembershipKey("HomePlugAV");
    av.networkStats = {3, 7, 120, 80, 200, 0};
    av.remotes[0] = remote(kRemoteAv, discovery::kRemoteAv, 85.3);
    av.remotes[0].replyCount = 42;
    av.remotes[0].missCount = 3;
    // Replaces the whole struct, including the speed that remote() has just set, so 85.3 has to be
    // given again.
    av.remotes[0].rates = {1, 2, 85.3, 60, 120, 0};
    setFixedText(av.remotes[0].firmwareText, "INT6400-MAC-4-1-4102-00-3446-090101-FINAL-B");
    // A device in the table without a record, between two that have one.
    av.remotes[1] = remote(kNoRecord, discovery::kRemoteAv, 99);
    av.remotes[2] = remote(kRemoteSlow, discovery::kRemoteAv, 5);
    setFixedText(av.remotes[2].firmwareText, "INT6300-MAC-3-3-3325-00-2845-080703-FINAL-B");
    av.remotes[3] = remote(kLocalAv, discovery::kRemoteAv, 200);  // the local device itself
    // No longer present, yet its counters, rates and texts stay filled, so a report that used the
    // slot would have something to show.
    av.remotes[4] = remote(kRemoteTurbo, discovery::kRemoteTurbo, 0, false);
    av.remotes[4].replyCount = 9;
    av.remotes[4].missCount = 6;
    av.remotes[4].rates = {4, 5, 0, 12, 41, 0};
    setFixedText(av.remotes[4].vendorText, "Corvane Turbo");
    setFixedText(av.remotes[4].productText, "PowerLink 85");
    setFixedText(av.remotes[4].firmwareText, "2.0.9");
    av.remotes[5] = remote(kRemoteHp1, discovery::kRemoteHomePlug1, 13);

    card(1).cardMac = kCard2;  // a local device whose address was never learnt
    card(1).localPresent = 1;
    card(1).localType = 4;

    card(2).cardMac = kCard3;  // seen once, gone now
    card(2).localMac = kGoneLocal;
    // localPresent is left at its initial value, so the address and type remain while no device is
    // there.
    card(2).localType = 2;

    CardNetwork& turbo = card(3);
    turbo.cardMac = kCard4;
    turbo.localPresent = 1;
    turbo.localType = 2;
    turbo.localMac = kLocalTurbo;
    setFixedText(turbo.networkName, kTurboNetworkName);
    // Made by another function than the keys in addRecords, although the network name is the same.
    turbo.networkKey = security::deriveHomePlug1Key(kTurboNetworkName);
    turbo.networkStats = {0, 0, 14, 14, 14, 0};

    CardNetwork& hp1 = card(4);
    hp1.cardMac = kCard5;
    hp1.localPresent = 1;
    hp1.localType = 3;
    hp1.localMac = kLocalHp1;
    setFixedText(hp1.networkName, "HomePlug");
  }

  void addRecords() {
    // The order sets the record numbers, from 1 for "Living Room" to 5 for "Desk adapter". The
    // tests rely on it for the deleted number and for the order of the history.
    addRecord("Living Room", kRemoteAv, kAvPassword, "HomePlugAV", kSeenNoon);
    addRecord("Study", kRemoteSlow, "", kPrivateName, kSeenMidnight);
    addRecord("Garage", kRemoteTurbo, kTurboPassword, kTurboNetworkName, kSeenAfternoon);
    addRecord("Attic", kRemoteHp1, "", "HomePlug", kSeenAfternoon);
    // Has to stay last: the test that removes records from the front until one is left expects the
    // local device's.
    addRecord("Desk adapter", kLocalAv, "KQWJ-RMTB-HZEX-PLNA", "HomePlugAV", kSeenNoon);
  }

  void addRecord(const char* name, const Mac& mac, const char* password, const char* network,
                 std::int64_t seen) {
    store::DeviceRecord record;
    setFixedText(record.recordName, name);
    record.recordMac = mac;
    setFixedText(record.devicePassword, password);
    setFixedText(record.recordNetworkName, network);
    // Derived from the name for every record, also for those of Turbo and HomePlug 1.0 devices.
    record.recordKey = security::deriveNetworkMembershipKey(network);
    record.lastSeenTime = seen;
    database.appendRecord(record);
  }
};

// What the Main page's deleteRecord does to a card's table: the device's
// slot leaves it and the later slots move down.
inline void removeSlot(CardNetwork& card, const Mac& mac) {
  auto& table = card.remotes;
  // Only the first slot with this MAC is taken; the function leaves the table as it was when there
  // is none.
  const auto slot = std::find_if(table.begin(), table.end(), [&](const RemoteDevice& r) { return r.mac == mac; });
  if (slot == table.end()) return;
  // Taking out slot 2 moves slots 3, 4 and 5 to 2, 3 and 4, so the devices keep their order
  // without a gap.
  std::move(slot + 1, table.end(), slot);
  // The move leaves the old content in the last slot, where a device in a full table would
  // otherwise appear twice.
  table.back() = RemoteDevice{};
}

// The report's lines, without their line ends.
inline std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
    lines.emplace_back(text.substr(start, end - start));
  // Adds what follows the last line break, even when that is nothing: "a\nb" gives "a" and "b",
  // "a\n" gives "a" and an empty line, and an empty text gives one empty line.
  lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace corvane::diagnostics::test
