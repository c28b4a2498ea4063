// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/card_table.h"

#include <algorithm>

namespace corvane::discovery {

// The type alone is not enough: clearLocalPresence leaves deviceType in place, so a card whose
// adapter has gone may still hold the AV type.
bool CardTable::avCard(int card) const {
  if (!validCard(card)) return false;
  const LocalDevice& device = local_[index(card)];
  return device.present && device.deviceType == kTypeAv;
}

bool CardTable::anyLocalPresent() const {
  return std::any_of(local_.begin(), local_.end(), [](const LocalDevice& d) { return d.present != 0; });
}

bool CardTable::anyLocalOfType(std::int32_t type) const {
  return std::any_of(local_.begin(), local_.end(),
                     [type](const LocalDevice& d) { return d.present && d.deviceType == type; });
}

// An out-of-range card is moved to the nearest valid one, not refused, so currentCard_ can always
// serve as an index.
void CardTable::setCurrentCard(int card) { currentCard_ = std::clamp(card, 0, kLocalDeviceCount - 1); }

void CardTable::setFamily(bool av, bool turbo) {
  currentIsAv_ = av;
  currentIsTurbo_ = turbo;
}

void CardTable::setMissesTillDrop(int misses) {
  // Clamped as an int before narrowing; cast first, 300 would wrap to 44 and could pass for a
  // valid setting.
  missesTillDrop_ = static_cast<std::uint8_t>(std::clamp<int>(misses, kMinMissesTillDrop, kMaxMissesTillDrop));
}

// Drops only the presence flag; address, type and parametersReadable keep their last values.
void CardTable::clearLocalPresence() {
  for (LocalDevice& device : local_) device.present = 0;
}

void CardTable::takeLocalDevice(int card, const Mac& address, std::int32_t type, bool parametersReadable) {
  if (!validCard(card)) return;
  LocalDevice& device = local_[index(card)];
  device.deviceMac = address;
  device.present = 1;
  device.deviceType = type;
  // False leaves an earlier 1 standing, so a later answer without readable parameters does not
  // take the mark away.
  if (parametersReadable) device.parametersReadable = 1;
}

void CardTable::setLocalAddress(int card, const Mac& address) {
  if (validCard(card)) local_[index(card)].deviceMac = address;
}

void CardTable::setLocalType(int card, std::int32_t type) {
  if (validCard(card)) local_[index(card)].deviceType = type;
}

void CardTable::markLocalPresent(int card, bool present) {
  if (validCard(card)) local_[index(card)].present = present ? 1 : 0;
}

void CardTable::markParametersReadable(int card) {
  if (validCard(card)) local_[index(card)].parametersReadable = 1;
}

void CardTable::setLocalTexts(int card, LocalTexts texts) {
  if (validCard(card)) localTexts_[index(card)] = std::move(texts);
}

// The station leaves the unanswered list only when noteStationReply accepted it; otherwise it
// stays listed and the result is false.
bool CardTable::takeStationReply(int card, const Mac& address, const StationContext& context) {
  if (!validCard(card) || !noteStationReply(cards_[index(card)], address, context)) return false;
  markAnswered(card, address);
  return true;
}

// Unlike takeStationReply, this leaves the unanswered list alone: being listed does not count as
// an answer. Null for an invalid card.
RemoteDevice* CardTable::takeListedStation(int card, const Mac& address, const StationContext& context) {
  if (!validCard(card)) return nullptr;
  return noteStationReply(cards_[index(card)], address, context);
}

void CardTable::markAnswered(int card, const Mac& station) {
  if (!validCard(card)) return;
  auto& list = unanswered_[index(card)];
  list.erase(std::remove(list.begin(), list.end(), station), list.end());
}

void CardTable::markUnanswered(int card, const Mac& station) {
  if (!validCard(card)) return;
  auto& list = unanswered_[index(card)];
  // Bounded by the slots: a station leaves the list when it answers or its slot is reused.
  if (std::find(list.begin(), list.end(), station) == list.end()) list.push_back(station);
  // New stations go to the back, so the one dropped here is the one listed longest. A station
  // already listed keeps its place.
  if (list.size() > kRemoteSlotCount) list.erase(list.begin());
}

// Updates a station that already has a slot and never adds one; on a card with a present AV device
// the texts are ignored.
void CardTable::takeRemoteVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts) {
  if (!validCard(card) || avCard(card)) return;
  RemoteDevice* slot = findRemote(cards_[index(card)], source);
  if (!slot) return;
  slot->present = 1;
  // An answer gives the station its full allowance of misses again.
  slot->missesLeft = static_cast<std::int8_t>(missesTillDrop_);
  // typeChanged is raised only on a real change, so repeated version answers do not raise it
  // again.
  if (slot->remoteType != kRemoteTurbo) {
    slot->remoteType = kRemoteTurbo;
    slot->typeChanged = 1;
  }
  setFixedText(slot->firmwareText, texts.version);
  setFixedText(slot->vendorText, texts.vendor);
  setFixedText(slot->productText, texts.product);
}

void CardTable::takeStationRate(int card, const Mac& station, std::uint16_t rawRate) {
  if (!validCard(card) || avCard(card)) return;
  if (RemoteDevice* slot = findRemote(cards_[index(card)], station))
    updateRate(slot->rates, rawRate, 0, 0, RateConversion::Turbo);
}

void CardTable::takeNetworkStats(int card, std::span<const std::uint8_t> frame) {
  // An AV network's rates come from its station list alone.
  if (!validCard(card) || avCard(card)) return;
  CardNetwork& network = cards_[index(card)];
  // Every family's statistics reply has the statistics layout, Turbo entries rescaled by the station's type.
  if (isRemoteStatsReply(frame))
    takeRemoteStationStats(network, frame, local_[index(card)].deviceMac);
  else
    takeStationStats(network, frame);
  // Runs after either branch, since the network's rate is taken from both kinds of reply.
  takeNetworkRate(network, frame);
}

void CardTable::ageRemoteDevices(int cardCount) {
  // Bounded by the table as well as by cardCount, which may be larger. The qualified call is
  // needed because the member's own name hides the free function.
  for (int card = 0; card < cardCount && card < kLocalDeviceCount; ++card)
    discovery::ageRemoteDevices(cards_[index(card)], missesTillDrop_);
}

void CardTable::copyLocalToNetwork(int card, const Mac& cardMac) {
  if (!validCard(card)) return;
  LocalDevice& local = local_[index(card)];
  CardNetwork& network = cards_[index(card)];
  network.cardMac = cardMac;
  network.localPresent = local.present;
  // A card without an address cannot keep a local device, so presence is cleared in both records;
  // clearing one alone would let them disagree.
  if (network.cardMac == kZeroMac) {
    local.present = 0;
    network.localPresent = 0;
    return;
  }
  // Without a local device the network keeps its former localType and localMac, so localPresent
  // must be checked before they are used.
  if (!local.present) return;
  network.localType = local.deviceType;
  network.localMac = local.deviceMac;
}

void CardTable::setNetworkIdentity(int card, std::span<const std::uint8_t> key, const std::string& name) {
  if (!validCard(card)) return;
  CardNetwork& network = cards_[index(card)];
  // Cleared first so that a key shorter than the field leaves no bytes of the former key behind
  // it; a longer key is cut to the field.
  network.networkKey.fill(0);
  std::copy_n(key.begin(), std::min(key.size(), network.networkKey.size()), network.networkKey.begin());
  setFixedText(network.networkName, name);
}

// Changes the name alone and leaves the key as it was; setNetworkIdentity replaces both.
void CardTable::setNetworkName(int card, const std::string& name) {
  if (validCard(card)) setFixedText(cards_[index(card)].networkName, name);
}

}  // namespace corvane::discovery
