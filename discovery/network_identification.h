// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Network identification: naming the network of the current card's local
// device from its key (the public default network, a network whose key the
// device database knows, or an unknown one), and the identity it keeps.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "discovery/card_table.h"
#include "link/adapter_table.h"
#include "security/keys.h"
#include "store/database.h"

namespace corvane::discovery {

inline constexpr char kUnknownNetworkName[] = "Unknown Networkname";
inline constexpr char kPublicAvNetworkName[] = "HomePlugAV";
inline constexpr char kPublicHp1NetworkName[] = "HomePlug";
// Many adapters leave the factory on this network; anyone's new adapter joins it.
inline constexpr char kFactoryAvNetworkName[] = "HomePlugAV0123";

// The network membership key of "HomePlugAV".
inline constexpr security::KeyBlock kPublicAvNetworkKey{0x50, 0xD3, 0xE4, 0x93, 0x3F, 0x85, 0x5B, 0x70,
                                                        0x40, 0x78, 0x4D, 0xF8, 0x15, 0xAA, 0x8D, 0xB7};
// The network membership key of "HomePlugAV0123".
inline constexpr security::KeyBlock kFactoryAvNetworkKey{0xB5, 0x93, 0x19, 0xD7, 0xE8, 0x15, 0x7B, 0xA0,
                                                         0x01, 0xB0, 0x18, 0x66, 0x9C, 0xCE, 0xE3, 0x0D};

// HomePlug 1.0 / Turbo: the key-slot byte and the first seven key bytes.
using KeyWindow = std::array<std::uint8_t, 8>;
inline constexpr std::uint8_t kPublicKeySlot = 0x01;
// 0x01, then the first seven bytes of the HomePlug 1.0 key of "HomePlug".
KeyWindow hp1PublicKeyWindow();

// Whether a card's network name is a public one that any adapter joins:
// "HomePlugAV" or the factory network "HomePlugAV0123" for HomePlug AV,
// "HomePlug" otherwise.
bool isPublicNetwork(std::string_view networkName, bool av);

struct IdentifyRequest {
  bool av = false;
  security::KeyBlock key{};  // AV: 16 bytes; otherwise the key window in the first 8
  int recordIndex = 0;       // the local device's record, 1-based
  bool existingRecord = false;  // the record existed before this scan step
  // Set when the next scan is to store the card's current network in the record.
  std::optional<std::string> recordNetwork;
};

// Names the network: the public name of a public key, else the network
// name of the record whose key equals the key read. The local device's
// record takes a name and key only together (a new record, a network set
// by the user, a private network another record names); a public or
// unknown key leaves it as it was. An all-zero key, the result of a failed
// read, is an unknown network and teaches the record nothing.
std::string identifyNetwork(store::DeviceDatabase& database, const IdentifyRequest& request);

// The network identification of the current card's local device: the key
// the last full step read and the name it gave the network, and what the
// remote devices entered meanwhile are told of their network.
class NetworkIdentity {
 public:
  // Views.
  const security::KeyBlock& avNetworkKey() const { return avNetworkKey_; }
  // Whether the last full step read the AV local device's key (avNetworkKey
  // then holds it; otherwise it holds the last one read, or none).
  bool avNetworkKeyRead() const { return avNetworkKeyRead_; }
  const std::string& avNetworkName() const { return avNetworkName_; }
  const KeyWindow& hp1KeyWindow() const { return hp1KeyWindow_; }
  const std::string& hp1NetworkName() const { return hp1NetworkName_; }
  bool recordNetworkPending() const { return recordNetworkOnNextScan_; }
  // The network and key a remote device entered on the card gets.
  StationContext stationContext(const CardTable& table, int card) const;

  // Operations.
  void recordNetworkOnNextScan() { recordNetworkOnNextScan_ = true; }
  void startStep() { avNetworkKeyRead_ = false; }
  // A failed AV read keeps the key and the name of the last good one.
  void takeAvKeyRead(bool read, const security::KeyBlock& key);
  void setHp1KeyWindow(const KeyWindow& window) { hp1KeyWindow_ = window; }
  // The local device's record (made when missing; 0 when the table is full
  // or the address was never read), and whether it existed.
  static int findLocalRecord(store::DeviceDatabase& database, const Mac& localMac, bool& existed);
  // Names the network from the key, and keeps the name; `current` is the
  // card's network record, whose name is stored when the user asked for it.
  void nameNetwork(store::DeviceDatabase& database, bool av, int recordIndex, bool existed,
                   const security::KeyBlock& key, const CardNetwork& current);
  // Every listed card's local device into its network record; the current
  // card's record takes the identified key and name.
  void copyToCardRecords(CardTable& table, const link::Link& link, bool av) const;

 private:
  security::KeyBlock avNetworkKey_{};
  bool avNetworkKeyRead_ = false;
  std::string avNetworkName_;  // at most 39 characters
  KeyWindow hp1KeyWindow_{};
  std::string hp1NetworkName_;  // at most 45 characters
  bool recordNetworkOnNextScan_ = false;
};

}  // namespace corvane::discovery
