// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/discovery_input.h"

namespace corvane::diagnostics {

// The result holds pointers to the cards, database, vendors and preferences, so all of them must
// outlive it. The cards are discovery's own records, not a copy.
ReportInput reportInputOf(discovery::Discovery& discovery, const link::Link& link,
                          const store::DeviceDatabase& database, const store::VendorTable& vendors,
                          const store::Preferences& preferences) {
  ReportInput input;
  input.adapterCount = link.adapterCount();
  input.cards = &discovery.cards();
  // Covers every local device slot, whatever adapterCount says, so counters are indexed by card
  // number.
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = discovery.localDevice(card);
    input.counters[static_cast<std::size_t>(card)] = {local.readCount, local.readKb, local.writeCount,
                                                      local.writeKb};
  }
  input.currentCard = discovery.currentCard();
  input.currentIsAv = discovery.currentIsAv();
  // Filled by position: four turbo texts, then two AV texts. The snapshot overload must keep the
  // same order.
  input.texts = {discovery.turboVendorText(), discovery.turboProductText(), discovery.turboVersionText(),
                 discovery.turboFirmwareText(), discovery.avVersionText(),
                 discovery.avChipText()};
  input.database = &database;
  input.vendors = &vendors;
  input.preferences = &preferences;
  return input;
}

// Here the database pointer leads into the snapshot, so the snapshot must live as long as the
// input, just like `cards`.
ReportInput reportInputOf(const discovery::ScanSnapshot& snapshot, discovery::CardNetworks& cards,
                          const store::VendorTable& vendors, const store::Preferences& preferences) {
  ReportInput input;
  input.adapterCount = snapshot.adapterCount;
  // The snapshot is const and the builder writes to the card records, so it gets this copy, which
  // replaces whatever the caller's `cards` held.
  cards = snapshot.cards;
  input.cards = &cards;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = snapshot.local[static_cast<std::size_t>(card)];
    input.counters[static_cast<std::size_t>(card)] = {local.readCount, local.readKb, local.writeCount,
                                                      local.writeKb};
  }
  input.currentCard = snapshot.currentCard;
  input.currentIsAv = snapshot.currentIsAv;
  input.texts = {snapshot.turboVendorText, snapshot.turboProductText, snapshot.turboVersionText,
                 snapshot.turboFirmwareText, snapshot.avVersionText, snapshot.avChipText};
  input.database = &snapshot.records;
  input.vendors = &vendors;
  input.preferences = &preferences;
  return input;
}

}  // namespace corvane::diagnostics
