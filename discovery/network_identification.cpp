// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/network_identification.h"

#include <algorithm>

namespace corvane::discovery {

namespace {

using security::Family;
using security::KeyBlock;

Family familyOf(bool av) { return av ? Family::Av : Family::HomePlug1; }

bool sameKey(const KeyBlock& a, std::span<const std::uint8_t> b, bool av) {
  const std::size_t n = security::keyLength(familyOf(av));
  return b.size() >= n && std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
}

bool isZeroKey(const KeyBlock& key, bool av) {
  const std::size_t n = security::keyLength(familyOf(av));
  return std::all_of(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(n), [](auto b) { return b == 0; });
}

KeyBlock windowAsKey(const KeyWindow& window) {
  KeyBlock key{};
  std::copy(window.begin(), window.end(), key.begin());
  return key;
}

std::string_view recordNetworkName(const store::DeviceRecord& record) {
  return fixedText(record.recordNetworkName);
}

void storeKey(store::DeviceRecord& record, const KeyBlock& key, bool av) {
  security::copyKey(record.recordKey, key, familyOf(av));
}

// The name a known key gives, or none.
std::optional<std::string> publicName(const KeyBlock& key, bool av) {
  if (av) {
    if (sameKey(key, kPublicAvNetworkKey, true)) return kPublicAvNetworkName;
    if (sameKey(key, kFactoryAvNetworkKey, true)) return kFactoryAvNetworkName;
    return std::nullopt;
  }
  if (sameKey(key, windowAsKey(hp1PublicKeyWindow()), false)) return kPublicHp1NetworkName;
  return std::nullopt;
}

// Another record with this key names the network (HomePlug AV only).
std::optional<std::string> nameFromOtherRecord(const store::DeviceDatabase& database, const KeyBlock& key,
                                               bool av) {
  const int other = database.findRecordByKey(key, familyOf(av));
  if (other == 0) return std::nullopt;
  return std::string(recordNetworkName(database.record(other - 1)));
}

// The record keeps its network's name and key as a pair: only a private
// network that another record names moves it on; a public or unknown key
// names the network without renaming the one the record holds.
std::string nameForExistingRecord(store::DeviceDatabase& database, store::DeviceRecord& record,
                                  const IdentifyRequest& request) {
  if (auto name = publicName(request.key, request.av)) return *name;
  if (sameKey(request.key, record.recordKey, request.av)) return std::string(recordNetworkName(record));
  if (request.av) {
    if (auto name = nameFromOtherRecord(database, request.key, true)) {
      storeKey(record, request.key, true);
      setFixedText(record.recordNetworkName, *name);
      return *name;
    }
  }
  return kUnknownNetworkName;
}

std::string nameForNewRecord(store::DeviceDatabase& database, store::DeviceRecord& record,
                             const IdentifyRequest& request) {
  // Looked up before the record holds the key, or it would find itself.
  std::optional<std::string> name;
  if (request.av) name = nameFromOtherRecord(database, request.key, true);
  if (!name) name = publicName(request.key, request.av);
  storeKey(record, request.key, request.av);
  setFixedText(record.recordNetworkName, name.value_or(kUnknownNetworkName));
  return name.value_or(kUnknownNetworkName);
}

}  // namespace

KeyWindow hp1PublicKeyWindow() {
  static const KeyWindow window = [] {
    const KeyBlock key = security::deriveHomePlug1Key(kPublicHp1NetworkName);
    KeyWindow w{};
    w[0] = kPublicKeySlot;
    std::copy_n(key.begin(), w.size() - 1, w.begin() + 1);
    return w;
  }();
  return window;
}

bool isPublicNetwork(std::string_view networkName, bool av) {
  if (av) return networkName == kPublicAvNetworkName || networkName == kFactoryAvNetworkName;
  return networkName == kPublicHp1NetworkName;
}

std::string identifyNetwork(store::DeviceDatabase& database, const IdentifyRequest& request) {
  store::DeviceRecord* record = database.recordAt(request.recordIndex);
  if (!record) return kUnknownNetworkName;
  if (request.recordNetwork && !isZeroKey(request.key, request.av)) {
    setFixedText(record->recordNetworkName, *request.recordNetwork);
    storeKey(*record, request.key, request.av);
  }
  // A failed read: nothing to compare, and nothing to learn for the record.
  if (isZeroKey(request.key, request.av)) return kUnknownNetworkName;
  return request.existingRecord ? nameForExistingRecord(database, *record, request)
                                : nameForNewRecord(database, *record, request);
}

namespace {

constexpr std::size_t kAvNetworkNameLength = kNetworkNameSize - 1;
constexpr std::size_t kHp1NetworkNameLength = 45;

}  // namespace

StationContext NetworkIdentity::stationContext(const CardTable& table, int card) const {
  StationContext context;
  context.localMac = table.local(card).deviceMac;
  context.av = table.currentIsAv();
  context.missesTillDrop = table.missesTillDrop();
  if (table.currentIsAv()) {
    context.networkKey = avNetworkKey_;
    context.networkName = avNetworkName_;
  } else {
    context.networkKey = hp1KeyWindow_;
    context.networkName = hp1NetworkName_;
  }
  return context;
}

void NetworkIdentity::takeAvKeyRead(bool read, const security::KeyBlock& key) {
  avNetworkKeyRead_ = read;
  if (read) avNetworkKey_ = key;
}

int NetworkIdentity::findLocalRecord(store::DeviceDatabase& database, const Mac& localMac, bool& existed) {
  existed = false;
  // An address that was never read names no device.
  if (localMac == kZeroMac) return 0;
  const int index = database.findRecordByMac(localMac);
  existed = index != 0;
  if (existed) return index;
  store::DeviceRecord record;
  record.recordMac = localMac;
  setFixedText(record.recordName, database.freeDeviceName());
  return database.appendRecord(record);  // 0 when the table is full
}

void NetworkIdentity::nameNetwork(store::DeviceDatabase& database, bool av, int recordIndex, bool existed,
                                  const security::KeyBlock& key, const CardNetwork& current) {
  IdentifyRequest request;
  request.av = av;
  request.key = key;
  request.recordIndex = recordIndex;
  request.existingRecord = existed;
  if (recordNetworkOnNextScan_) {
    request.recordNetwork = std::string(fixedText(current.networkName));
    recordNetworkOnNextScan_ = false;
  }
  const std::string name = identifyNetwork(database, request);
  if (av)
    avNetworkName_ = name.substr(0, kAvNetworkNameLength);
  else
    hp1NetworkName_ = name.substr(0, kHp1NetworkNameLength);
}

void NetworkIdentity::copyToCardRecords(CardTable& table, const link::Link& link, bool av) const {
  for (int card = 0; card < link.adapterCount() && card < kLocalDeviceCount; ++card) {
    table.copyLocalToNetwork(card, link.cardMac(card));
    // The network was identified through the current card's device only.
    if (card != table.currentCard() || !table.local(card).present) continue;
    if (av) table.setNetworkIdentity(card, avNetworkKey_, avNetworkName_);
    else table.setNetworkIdentity(card, hp1KeyWindow_, hp1NetworkName_);
  }
}

}  // namespace corvane::discovery
