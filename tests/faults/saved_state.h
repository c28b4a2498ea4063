// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device database and rule lists worth saving: every part of the database
// file holds values that differ from a fresh start, so a lost or partial
// field shows.
#include <cstdint>
#include <memory>
#include <string>

#include "discovery/remote_records.h"
#include "qos/rule_store.h"
#include "store/database.h"

namespace corvane::test {

// Builds the sample state that the save tests write and later compare against. The content follows
// from small numbers such as a seed or an index, so a test can make the expected values again
// instead of keeping them. Filling cards, records and rules with other numbers gives a state that
// can be told from the first.
inline Mac stateMac(std::uint8_t a, std::uint8_t b) { return Mac{0x02, 0xC0, 0x11, 0x00, a, b}; }

// The seed changes the values but not the slot used, so a second fill overwrites the first and
// leaves no stale device.
inline void fillCards(discovery::CardNetworks& cards, std::uint8_t seed) {
  for (std::size_t i = 0; i < cards.size(); ++i) {
    auto& card = cards[i];
    const auto n = static_cast<std::uint8_t>(i + seed);
    card.cardMac = stateMac(0xCA, n);
    card.localPresent = 1;
    card.localType = 4;
    card.localMac = stateMac(0x01, n);
    card.presentCount = 1;
    card.networkKey.fill(n);
    discovery::setFixedText(card.networkName, "Card net " + std::to_string(n));
    auto& slot = card.remotes[i * 3 % discovery::kRemoteSlotCount];
    slot.present = 1;
    slot.mac = stateMac(0x20, n);
    slot.remoteType = discovery::kRemoteAv;
    slot.rates.currentMbps = 80.0 + n;
    discovery::setFixedText(slot.vendorText, "Vendor");
  }
}

inline store::DeviceRecord stateRecord(int i) {
  store::DeviceRecord record;
  discovery::setFixedText(record.recordName, "Device " + std::to_string(i + 1));
  record.recordMac = stateMac(0x30, static_cast<std::uint8_t>(i));
  discovery::setFixedText(record.devicePassword, "PASSWORD-" + std::to_string(i));
  record.verifiedFlag = 1;
  discovery::setFixedText(record.recordNetworkName, "Home");
  record.recordKey.fill(static_cast<std::uint8_t>(0x40 + i));
  record.lastSeenTime = 1700000000 + i;
  return record;
}

inline void fillDatabase(store::DeviceDatabase& db, int records, std::int32_t layoutSeed) {
  // Without this, a second fill would add to the earlier records.
  db.clearRecords();
  for (int i = 0; i < records; ++i) db.appendRecord(stateRecord(i));
  store::ColumnLayout layout;
  for (std::size_t c = 0; c < layout.order.size(); ++c) {
    // Reversing the order sets it apart from a plain ascending one: five columns would give 4, 3,
    // 2, 1, 0.
    layout.order[c] = static_cast<std::int32_t>(layout.order.size() - 1 - c);
    layout.widths[c] = layoutSeed + static_cast<std::int32_t>(c);
  }
  db.setColumnLayout(layout);
  db.sortDirection = 0;
  db.sortColumn = 3;
}

// Values repeat after four rules, so rule 5 gets CAP1.
inline qos::RuleList ruleList(const std::string& prefix, int rules) {
  qos::RuleList list = qos::newRuleList();
  for (int i = 0; i < rules; ++i)
    qos::putRuleEntry(list, prefix + std::to_string(i), "CAP" + std::to_string(i % 4));
  return list;
}

// The size of the file saveRuleFile writes: one "key=value\r\n" per entry in use.
inline std::size_t ruleFileSize(const qos::RuleList& list) {
  std::size_t size = 0;
  for (const auto& entry : list.entries())
    if (entry.inUse) size += entry.key.size() + 1 + entry.value.size() + 2;
  return size;
}

}  // namespace corvane::test
