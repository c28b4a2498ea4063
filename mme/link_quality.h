// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The confirmations that describe one powerline link: the tone map of a slot
// (the modulation of every carrier, transmit or receive), the link
// statistics (frame and block counters both ways) and the standard discover
// list (every station the adapter hears, whatever its maker). Each decoder
// reads the received frame through a ByteReader and tells a frame cut short
// from one whose fields make no sense.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/mac.h"

namespace corvane::mme {

enum class DecodeStatus { Ok, Truncated, Invalid };

// HomePlug AV carriers: 1,155 of them, 24.414 kHz apart (75 MHz / 3,072),
// the first one the 74th of the spectrum (1.8 MHz).
inline constexpr std::size_t kCarrierCount = 1155;
inline constexpr std::size_t kFirstCarrierIndex = 74;
inline constexpr double kCarrierSpacingMHz = 75.0 / 3072.0;
inline constexpr std::size_t kToneMapCarrierBytes = (kCarrierCount + 1) / 2;  // two carriers a byte
inline constexpr std::size_t kMaxToneMapSlots = 7;

// Tone-map confirmation: status, slot, tone maps in use, active carriers,
// then the carriers' modulation codes, low nibble first. The receive answer
// adds the guard interval and gain bytes behind the carriers.
inline constexpr std::size_t kToneMapCnfStatusOffset = 20;
inline constexpr std::size_t kToneMapCnfCarriersOffset = 25;
inline constexpr std::size_t kToneMapTxCnfLength = kToneMapCnfCarriersOffset + kToneMapCarrierBytes;  // 603
inline constexpr std::size_t kToneMapRxCnfLength = kToneMapTxCnfLength + 3;                           // 606

// Bits a carrier carries under each modulation code (none, BPSK, QPSK,
// 8-QAM, 16-QAM, 64-QAM, 256-QAM, 1024-QAM, 4096-QAM).
inline constexpr std::array<std::uint8_t, 9> kModulationBits{0, 1, 2, 3, 4, 6, 8, 10, 12};

// The centre frequency of carrier `index` (0 to 1,154) in MHz.
inline constexpr double carrierFrequencyMHz(std::size_t index) {
  return static_cast<double>(kFirstCarrierIndex + index) * kCarrierSpacingMHz;
}

// The PHY rate of one tone map: its bits per OFDM symbol, turbo-coded at
// 16/21, one symbol each 40.96 us plus its 5.56 us guard interval.
inline constexpr double kSymbolMicroseconds = 40.96 + 5.56;
inline constexpr double kCodeRate = 16.0 / 21.0;
inline constexpr double rateMbpsOfBits(double bitsPerSymbol) {
  return bitsPerSymbol * kCodeRate / kSymbolMicroseconds;
}

struct ToneMap {
  std::uint8_t status = 0xFF;  // 0: the adapter knows the link
  std::uint8_t slot = 0;
  std::uint8_t toneMapsInUse = 0;
  std::uint16_t activeCarriers = 0;
  std::vector<std::uint8_t> bits;  // bits per carrier, kCarrierCount of them

  std::uint32_t totalBits() const;
  // The mean over the carriers that carry anything; 0 when none does.
  double averageBits() const;
  double rateMbps() const { return rateMbpsOfBits(totalBits()); }
};

// `type` is the confirmation's message type (transmit or receive answer);
// it decides the frame's length.
DecodeStatus decodeToneMap(std::span<const std::uint8_t> frame, std::uint16_t type, ToneMap& out);

struct LinkCounters {
  // Transmit: MPDUs acknowledged, collided, failed; PHY blocks passed, failed.
  std::uint64_t txAcknowledged = 0, txCollided = 0, txFailed = 0, txBlocksPassed = 0, txBlocksFailed = 0;
  // Receive: MPDUs acknowledged, failed; PHY blocks passed, failed.
  std::uint64_t rxAcknowledged = 0, rxFailed = 0, rxBlocksPassed = 0, rxBlocksFailed = 0;
};

struct LinkStats {
  std::uint8_t status = 0xFF;
  std::uint8_t linkId = 0;
  std::uint8_t tei = 0;
  LinkCounters counters;
};

// Link-statistics confirmation, both directions (the only kind we ask for).
inline constexpr std::size_t kLinkStatsCnfStatusOffset = 20;
inline constexpr std::size_t kLinkStatsCnfCountersOffset = 24;
inline constexpr std::size_t kLinkStatsTxBytes = 5 * 8;
inline constexpr std::size_t kLinkStatsRxBytes = 6 * 8 + 1;  // six counters, the interval count
inline constexpr std::size_t kLinkStatsIntervalBytes = 1 + 4 * 8;
inline constexpr std::size_t kLinkStatsCnfLength = kLinkStatsCnfCountersOffset + kLinkStatsTxBytes + kLinkStatsRxBytes;
inline constexpr std::size_t kMaxLinkStatsIntervals = 6;

DecodeStatus decodeLinkStats(std::span<const std::uint8_t> frame, LinkStats& out);

// Standard discover-list confirmation: station count, 12-byte station
// entries, network count, 13-byte network entries.
inline constexpr std::size_t kDiscoverStationBytes = 12;
inline constexpr std::size_t kDiscoverNetworkBytes = 13;

struct DiscoveredStation {
  Mac mac{};
  std::uint8_t tei = 0;
  bool sameNetwork = false;
  std::uint8_t signalLevel = 0;
  std::uint8_t averageBle = 0;
};

DecodeStatus decodeDiscoverList(std::span<const std::uint8_t> frame, std::vector<DiscoveredStation>& out);

}  // namespace corvane::mme
