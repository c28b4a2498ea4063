// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/scan_snapshot.h"

#include <algorithm>

#include "discovery/discovery.h"
#include "discovery/network_identification.h"
#include "link/adapter_table.h"

namespace corvane::discovery {

std::string_view ScanSnapshot::deviceTypeName(int card) const {
  // A card outside the range gives an empty view, so a caller can pass a row number it has not
  // checked.
  if (card < 0 || card >= kLocalDeviceCount) return {};
  return deviceTypeNameOf(local[static_cast<std::size_t>(card)].deviceType);
}

std::pair<Mac, Mac> ScanSnapshot::contestedShown() const {
  const auto& own = contested[static_cast<std::size_t>(currentCard)];
  // A pair counts as contested when its second address is not zero. As soon as one card has a
  // local device present, the current card's pair is returned even if it is all zeros, so a
  // conflict on another card then stays hidden.
  if (own.second != kZeroMac || std::any_of(local.begin(), local.end(), [](const LocalDevice& d) { return d.present; }))
    return own;
  for (const auto& pair : contested)
    if (pair.second != kZeroMac) return pair;
  return {};
}

std::shared_ptr<ScanSnapshot> takeScanSnapshot(Discovery& discovery, const store::DeviceDatabase& database,
                                               link::Link& link, UserInterface& ui) {
  auto snapshot = std::make_shared<ScanSnapshot>(database.path(), ui);
  ScanSnapshot& s = *snapshot;
  for (int card = 0; card < kLocalDeviceCount; ++card) {
    const auto at = static_cast<std::size_t>(card);
    s.local[at] = discovery.localDevice(card);
    s.chips[at] = discovery.localTexts(card).chip;
    s.contested[at] = discovery.contestedLocal(card);
  }
  s.currentCard = discovery.currentCard();
  s.currentIsAv = discovery.currentIsAv();
  s.currentIsTurbo = discovery.currentIsTurbo();
  s.cards = discovery.cards();
  const auto unanswered = discovery.unansweredStations();
  // Copied into the snapshot's own vector, so what is published does not depend on discovery's
  // list staying as it is.
  s.unanswered.assign(unanswered.begin(), unanswered.end());
  // This must come after currentCard, local and cards are filled: currentNetwork() and
  // currentLocal() index those arrays by currentCard, and earlier they would give card 0's empty
  // defaults.
  s.publicNetwork = isPublicNetwork(std::string(fixedText(s.currentNetwork().networkName)),
                                    s.currentLocal().deviceType == kTypeAv);

  // Records are appended in the database's index order; the sort column and direction are then
  // carried over as values, and no sort is called here.
  for (int index = 0; index < database.recordCount(); ++index) s.records.appendRecord(database.record(index));
  s.records.sortColumn = database.sortColumn;
  s.records.sortDirection = database.sortDirection;
  s.records.setColumnLayout(database.columnLayout());

  s.adapterCount = link.adapterCount();
  s.captureNotPermitted = link.captureNotPermitted();
  for (int card = 0; card < kLocalDeviceCount; ++card) {
    const auto at = static_cast<std::size_t>(card);
    s.deviceNames[at] = link.deviceName(card);
    // deviceName answers with an empty string past the end of the list, so it can be asked for
    // every slot; the adapter entry is read only for cards that were found, and other descriptions
    // stay empty.
    if (card < link.adapterCount()) s.descriptions[at] = link.adapter(card).description;
  }

  s.scanPhase = discovery.scanPhase();
  s.running = discovery.running();
  s.turboVendorText = discovery.turboVendorText();
  s.turboProductText = discovery.turboProductText();
  s.turboVersionText = discovery.turboVersionText();
  s.turboFirmwareText = discovery.turboFirmwareText();
  s.avVersionText = discovery.avVersionText();
  s.avChipText = discovery.avChipText();
  return snapshot;
}

}  // namespace corvane::discovery
