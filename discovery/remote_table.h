// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Operations on one card's remote device table: entering devices from their
// replies, taking link rates out of statistics replies and station lists,
// and dropping devices that stay silent. Plain functions over a CardNetwork,
// so that they can be tested without cards.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/remote_records.h"
#include "mme/av_result.h"
#include "platform/mac.h"

namespace corvane::discovery {

inline constexpr std::uint8_t kDefaultMissesTillDrop = 3;
inline constexpr std::uint8_t kMinMissesTillDrop = 1;
inline constexpr std::uint8_t kMaxMissesTillDrop = 10;

enum class RateConversion { HomePlug1, Turbo, Av };

// The Turbo curve: raw x 8 / 336 bent into three straight pieces.
double turboRate(double raw);
// A raw rate in Mbit/s, before truncation.
double convertRate(std::uint16_t raw, RateConversion conversion);
// Converts and records a rate; the counters become fails and drops.
void updateRate(RateStats& stats, std::uint16_t raw, std::uint16_t counter1, std::uint16_t counter2,
                RateConversion conversion);

// What a reply stores besides its address: the current card's situation.
struct StationContext {
  Mac localMac{};        // the card's local device: its replies are not remote
  bool av = false;       // new devices are HomePlug AV, else HomePlug 1.0
  std::uint8_t missesTillDrop = kDefaultMissesTillDrop;
  std::span<const std::uint8_t> networkKey;  // 16 bytes for AV, the 8-byte key window otherwise
  std::string_view networkName;
};

// The slot with that address, present or not; none for an all-zero address.
RemoteDevice* findRemote(CardNetwork& card, const Mac& mac);
const RemoteDevice* findRemote(const CardNetwork& card, const Mac& mac);
// Enters or refreshes a device; the slot, or none for the local device itself,
// a group address or the zero address.
// With all 32 slots taken the last one is handed to the newcomer.
RemoteDevice* noteStationReply(CardNetwork& card, const Mac& mac, const StationContext& context);

// HomePlug 1.0 statistics reply (entry 0x1A): the station rates of the
// present devices (HomePlug 1.0 conversion, Turbo devices rescaled first).
void takeStationStats(CardNetwork& card, std::span<const std::uint8_t> frame);
// A statistics reply in the remote form (bit 7 of byte 17) lists the links of
// the station that answered, not the local adapter's: only its entry for the
// local adapter is a link of ours, and it gives the answering station's rate.
bool isRemoteStatsReply(std::span<const std::uint8_t> frame);
void takeRemoteStationStats(CardNetwork& card, std::span<const std::uint8_t> frame, const Mac& localMac);
// The network's rate: the average over the slots from 0 up to the first one
// that is absent or has no rate, with the reply's two network counters.
void takeNetworkRate(CardNetwork& card, std::span<const std::uint8_t> frame);

// One full scan step of silence: count down and drop devices at zero.
void ageRemoteDevices(CardNetwork& card, std::uint8_t missesTillDrop);
// Every slot absent with no rate and no misses left (a network change).
void clearRemotePresence(CardNetwork& card);

// One station of a HomePlug AV network-information confirmation.
struct AvStation {
  Mac mac{};
  std::uint8_t rateByte = 0;
};
// The stations of the first network listed; none when the count runs past
// the end of the frame (or of the record).
std::vector<AvStation> avStationList(const mme::AvResult& confirmation);

// A version text with "INT6000" replaced by the chip actually found (when known).
std::string replaceChipName(std::string text, std::string_view chip);
// A remote station's firmware text: as replaceChipName, and the text before
// the chip's name dropped.
std::string remoteFirmwareText(std::string text, std::string_view chip);

}  // namespace corvane::discovery
