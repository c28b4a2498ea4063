// SPDX-License-Identifier: GPL-3.0-or-later
// The facade's parts wired together, and the calls that take more than one part.
#include "discovery/discovery.h"

namespace corvane::discovery {

Discovery::Discovery(link::Link& link, mme::MessageLayer& layer, store::DeviceDatabase& database,
                     link::DeviceLock& lock)
    : detection_(link, layer, table_, services),
      engine_(ScanParts{link, layer, database, lock, table_, detection_, identity_, actions_, services, settings}),
      actions_(table_, detection_, identity_, services, engine_.phaseStorage()) {
  detection_.setReplyActions(&actions_);
}

std::string Discovery::deviceTypeName(int card) const {
  if (!CardTable::validCard(card)) return {};
  return std::string(deviceTypeNameOf(table_.local(card).deviceType));
}

Mac Discovery::localDeviceMac(int card) const {
  if (!CardTable::validCard(card)) return kZeroMac;
  return table_.local(card).deviceMac;
}

RemoteDevice* Discovery::findRemote(const Mac& mac) { return discovery::findRemote(currentNetwork(), mac); }

void Discovery::noteStationReply(const Mac& address) {
  const int card = currentCard();
  // A HomePlug 1.0 reply on a HomePlug AV card is of the other family: no device of this network.
  if (!table_.avCard(card)) table_.takeStationReply(card, address, identity_.stationContext(table_, card));
}

void Discovery::storeHp1KeyWindow(const mme::KeyWindow& window) {
  identity_.setHp1KeyWindow(window);
  detection_.noteLocalReadStored();
}

}  // namespace corvane::discovery
