// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The card table: the local device of each of the eight cards, the current
// card with the family of its device, and each card's network and remote
// table, with the misses-till-drop count their ageing uses. The other parts
// of discovery read it through the const views and change it through the
// named operations below; the edit* accessors are for the callers that load
// and save the whole table (the device database, tests).
//
// Not thread-safe: its owner runs under the DeviceLock.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "discovery/local_device.h"
#include "discovery/remote_records.h"
#include "discovery/remote_table.h"
#include "mme/hp1_replies.h"

namespace corvane::discovery {

// What the last detection learnt of each card's local device, for display.
struct LocalTexts {
  std::string chip;      // AV chip name
  std::string firmware;  // AV version text or Turbo firmware text
};

class CardTable {
 public:
  static bool validCard(int card) { return card >= 0 && card < kLocalDeviceCount; }

  // Views.
  int currentCard() const { return currentCard_; }
  bool currentIsAv() const { return currentIsAv_; }
  bool currentIsTurbo() const { return currentIsTurbo_; }
  const LocalDevice& local(int card) const { return local_[index(card)]; }
  const LocalDevice& currentLocal() const { return local(currentCard_); }
  const LocalTexts& localTexts(int card) const { return localTexts_[index(card)]; }
  const CardNetworks& networks() const { return cards_; }
  const CardNetwork& network(int card) const { return cards_[index(card)]; }
  // Stations of the card named by a station list that have not answered a
  // request of their own: shown, but given no record.
  std::span<const Mac> unanswered(int card) const { return unanswered_[index(card)]; }
  std::uint8_t missesTillDrop() const { return missesTillDrop_; }
  // The card's local device is present and HomePlug AV: the HomePlug 1.0
  // replies then carry nothing for it.
  bool avCard(int card) const;
  bool anyLocalPresent() const;
  bool anyLocalOfType(std::int32_t type) const;

  // The current card and its family.
  void setCurrentCard(int card);
  std::int32_t& currentCardStorage() { return currentCard_; }  // what the database loads and saves
  void setFamily(bool av, bool turbo);
  void setCurrentIsAv(bool av) { currentIsAv_ = av; }
  void setCurrentIsTurbo(bool turbo) { currentIsTurbo_ = turbo; }
  void setMissesTillDrop(int misses);

  // Local devices.
  void clearLocalPresence();
  // The card's device found: present, with its address, type and whether it
  // lets its parameters be read (never cleared once set).
  void takeLocalDevice(int card, const Mac& address, std::int32_t type, bool parametersReadable);
  void setLocalAddress(int card, const Mac& address);
  void setLocalType(int card, std::int32_t type);
  void markLocalPresent(int card, bool present);
  void markParametersReadable(int card);
  void setLocalTexts(int card, LocalTexts texts);

  // Remote tables. Each takes the card the reply came for.
  // A station that answered a request of its own; false when it names no device.
  bool takeStationReply(int card, const Mac& address, const StationContext& context);
  // A station named by a station list only: entered (the slot, or none),
  // and listed as unanswered until it answers a request of its own.
  RemoteDevice* takeListedStation(int card, const Mac& address, const StationContext& context);
  void markAnswered(int card, const Mac& station);
  void markUnanswered(int card, const Mac& station);
  void takeRemoteVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts);
  void takeStationRate(int card, const Mac& station, std::uint16_t rawRate);
  void takeNetworkStats(int card, std::span<const std::uint8_t> frame);
  // Every listed card's devices age, not only the current card's: a card the
  // scan no longer looks at shows its devices absent, not present for ever.
  void ageRemoteDevices(int cardCount);
  // The card's local device as found, into the card's network record; its
  // key and name when they are the identified network's.
  void copyLocalToNetwork(int card, const Mac& cardMac);
  void setNetworkIdentity(int card, std::span<const std::uint8_t> key, const std::string& name);
  void setNetworkName(int card, const std::string& name);

  // For the callers that load and save the whole table.
  LocalDevice& editLocal(int card) { return local_[index(card)]; }
  CardNetworks& editNetworks() { return cards_; }

 private:
  static std::size_t index(int card) { return static_cast<std::size_t>(card); }

  std::array<LocalDevice, kLocalDeviceCount> local_{};
  std::array<std::vector<Mac>, kLocalDeviceCount> unanswered_{};
  std::array<LocalTexts, kLocalDeviceCount> localTexts_{};
  std::int32_t currentCard_ = 0;
  bool currentIsAv_ = false;
  bool currentIsTurbo_ = false;
  CardNetworks cards_{};  // shared with the database file
  std::uint8_t missesTillDrop_ = kDefaultMissesTillDrop;
};

}  // namespace corvane::discovery
