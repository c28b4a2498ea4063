// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-card network tables: the local device summary, the 32 remote device
// slots with their link rates, and the network's key and name. They are kept
// in the device database file byte for byte, so every record has a fixed
// little-endian layout, read and written here field by field.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/mac.h"

namespace corvane::discovery {

inline constexpr std::size_t kCardNetworkCount = 8;  // one per card index
inline constexpr std::size_t kRemoteSlotCount = 32;  // remote devices per card

inline constexpr std::size_t kRateStatsSize = 33;
inline constexpr std::size_t kRemoteDeviceSize = 509;
inline constexpr std::size_t kCardNetworkSize = 16426;

// Widths of the fixed fields (texts include their NUL).
inline constexpr std::size_t kNetworkKeySize = 16;
inline constexpr std::size_t kNetworkNameSize = 40;
inline constexpr std::size_t kRemoteReservedSize = 50;
inline constexpr std::size_t kVendorTextSize = 80;
inline constexpr std::size_t kProductTextSize = 80;
inline constexpr std::size_t kFirmwareTextSize = 186;
inline constexpr std::size_t kCardReservedSize = 25;

// Remote device types (`remoteType`).
inline constexpr std::int32_t kRemoteHomePlug1 = 1;
inline constexpr std::int32_t kRemoteTurbo = 2;
inline constexpr std::int32_t kRemoteAv = 4;

// A text in a fixed field: cut to N - 1 bytes, NUL-padded.
template <std::size_t N>
void setFixedText(std::array<char, N>& field, std::string_view text) {
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  field.fill('\0');
  text.copy(field.data(), n);
}

// The text of a fixed field, up to its first NUL (or the whole field).
template <std::size_t N>
std::string_view fixedText(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field.data(), n);
}

struct RateStats {
  std::uint32_t fails = 0;  // the report's "Fails"
  std::uint32_t drops = 0;  // the report's "Drops"
  double currentMbps = 0;   // always a whole number
  double lowestMbps = 0;
  double highestMbps = 0;
  std::uint8_t rateChanged = 0;  // a new rate differed by more than 0.02

  bool operator==(const RateStats&) const = default;
};

struct RemoteDevice {
  std::int32_t present = 0;
  Mac mac{};  // all zero: a free slot
  std::array<std::uint8_t, kRemoteReservedSize> reserved{};
  std::int8_t missesLeft = 0;  // countdown, reset by every reply
  std::int32_t remoteType = 0;
  std::array<char, kVendorTextSize> vendorText{};
  std::array<char, kProductTextSize> productText{};
  std::array<char, kFirmwareTextSize> firmwareText{};
  std::uint32_t replyCount = 0;  // the report's "Sent"
  std::uint32_t missCount = 0;   // the report's "Misses"
  std::uint8_t typeChanged = 0;  // turned out Turbo after another type
  RateStats rates;
  std::array<std::uint8_t, kNetworkKeySize> networkKey{};
  std::array<char, kNetworkNameSize> networkName{};

  bool operator==(const RemoteDevice&) const = default;
};

struct CardNetwork {
  Mac cardMac{};
  std::int32_t localPresent = 0;
  std::int32_t localType = 0;  // the local device's deviceType
  Mac localMac{};
  std::array<std::uint8_t, kCardReservedSize> reserved{};
  std::array<RemoteDevice, kRemoteSlotCount> remotes{};
  RateStats networkStats;
  std::int32_t presentCount = 0;  // present remotes after the last ageing pass
  // 16 bytes for HomePlug AV; HomePlug 1.0 and Turbo use the first 8.
  std::array<std::uint8_t, kNetworkKeySize> networkKey{};
  std::array<char, kNetworkNameSize> networkName{};

  bool operator==(const CardNetwork&) const = default;
};

using CardNetworks = std::array<CardNetwork, kCardNetworkCount>;

// 64-bit values, least significant byte first.
inline void writeLe64(ByteWriter& out, std::uint64_t value) {
  out.le32(static_cast<std::uint32_t>(value));
  out.le32(static_cast<std::uint32_t>(value >> 32));
}

inline std::uint64_t readLe64(ByteReader& in) {
  const std::uint64_t low = in.le32();
  const std::uint64_t high = in.le32();
  return low | (high << 32);
}

// IEEE doubles are stored as their 64-bit pattern.
inline void writeDouble(ByteWriter& out, double value) {
  writeLe64(out, std::bit_cast<std::uint64_t>(value));
}
inline double readDouble(ByteReader& in) { return std::bit_cast<double>(readLe64(in)); }

inline void writeRateStats(ByteWriter& out, const RateStats& stats) {
  out.le32(stats.fails);
  out.le32(stats.drops);
  writeDouble(out, stats.currentMbps);
  writeDouble(out, stats.lowestMbps);
  writeDouble(out, stats.highestMbps);
  out.u8(stats.rateChanged);
}

inline RateStats readRateStats(ByteReader& in) {
  RateStats stats;
  stats.fails = in.le32();
  stats.drops = in.le32();
  stats.currentMbps = readDouble(in);
  stats.lowestMbps = readDouble(in);
  stats.highestMbps = readDouble(in);
  stats.rateChanged = in.u8();
  return stats;
}

inline void writeRemoteDevice(ByteWriter& out, const RemoteDevice& device) {
  out.le32(static_cast<std::uint32_t>(device.present));
  out.mac(device.mac);
  out.bytes(device.reserved.data(), device.reserved.size());
  out.u8(static_cast<std::uint8_t>(device.missesLeft));
  out.le32(static_cast<std::uint32_t>(device.remoteType));
  out.bytes(device.vendorText.data(), device.vendorText.size());
  out.bytes(device.productText.data(), device.productText.size());
  out.bytes(device.firmwareText.data(), device.firmwareText.size());
  out.le32(device.replyCount);
  out.le32(device.missCount);
  out.u8(device.typeChanged);
  writeRateStats(out, device.rates);
  out.bytes(device.networkKey.data(), device.networkKey.size());
  out.bytes(device.networkName.data(), device.networkName.size());
}

inline RemoteDevice readRemoteDevice(ByteReader& in) {
  RemoteDevice device;
  device.present = in.le32s();
  device.mac = in.mac();
  in.bytes(device.reserved.data(), device.reserved.size());
  device.missesLeft = static_cast<std::int8_t>(in.u8());
  device.remoteType = in.le32s();
  in.bytes(device.vendorText.data(), device.vendorText.size());
  in.bytes(device.productText.data(), device.productText.size());
  in.bytes(device.firmwareText.data(), device.firmwareText.size());
  device.replyCount = in.le32();
  device.missCount = in.le32();
  device.typeChanged = in.u8();
  device.rates = readRateStats(in);
  in.bytes(device.networkKey.data(), device.networkKey.size());
  in.bytes(device.networkName.data(), device.networkName.size());
  return device;
}

inline void writeCardNetwork(ByteWriter& out, const CardNetwork& card) {
  out.mac(card.cardMac);
  out.le32(static_cast<std::uint32_t>(card.localPresent));
  out.le32(static_cast<std::uint32_t>(card.localType));
  out.mac(card.localMac);
  out.bytes(card.reserved.data(), card.reserved.size());
  for (const RemoteDevice& device : card.remotes) writeRemoteDevice(out, device);
  writeRateStats(out, card.networkStats);
  out.le32(static_cast<std::uint32_t>(card.presentCount));
  out.bytes(card.networkKey.data(), card.networkKey.size());
  out.bytes(card.networkName.data(), card.networkName.size());
}

// Reads into `card`; a short read leaves the reader failed and `card` partly
// filled, so callers read into a scratch record and keep it only when ok().
inline void readCardNetwork(ByteReader& in, CardNetwork& card) {
  card.cardMac = in.mac();
  card.localPresent = in.le32s();
  card.localType = in.le32s();
  card.localMac = in.mac();
  in.bytes(card.reserved.data(), card.reserved.size());
  for (RemoteDevice& device : card.remotes) device = readRemoteDevice(in);
  card.networkStats = readRateStats(in);
  card.presentCount = in.le32s();
  in.bytes(card.networkKey.data(), card.networkKey.size());
  in.bytes(card.networkName.data(), card.networkName.size());
}

// The layouts' sizes, as the sums of their fields.
static_assert(4 + 4 + 8 + 8 + 8 + 1 == kRateStatsSize);
static_assert(4 + 6 + kRemoteReservedSize + 1 + 4 + kVendorTextSize + kProductTextSize +
                  kFirmwareTextSize + 4 + 4 + 1 + kRateStatsSize + kNetworkKeySize +
                  kNetworkNameSize ==
              kRemoteDeviceSize);
static_assert(6 + 4 + 4 + 6 + kCardReservedSize + kRemoteSlotCount * kRemoteDeviceSize +
                  kRateStatsSize + 4 + kNetworkKeySize + kNetworkNameSize ==
              kCardNetworkSize);

}  // namespace corvane::discovery
