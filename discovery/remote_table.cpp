// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/remote_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/byte_reader.h"

namespace corvane::discovery {

namespace {

// HomePlug 1.0 statistics reply: up to 15 station entries of 12 bytes from byte 24.
constexpr std::size_t kStatsEntriesOffset = 24;
// An entry is a 6-byte address followed by three little-endian 16-bit values (raw rate and two
// counters), which makes the 12 bytes.
constexpr std::size_t kStatsEntrySize = 12;
constexpr std::size_t kStatsMaxEntries = 15;
constexpr std::size_t kStatsNetworkCounter1 = 20;
constexpr std::size_t kStatsNetworkCounter2 = 22;
constexpr std::size_t kStatsSourceOffset = 6;
// Byte 17: the answering device's kind, bit 7 set when it answers as a remote device.
constexpr std::size_t kStatsKindOffset = 17;
constexpr std::uint8_t kStatsRemoteBit = 0x80;
constexpr std::uint8_t kGroupBit = 0x01;  // bit 0 of the first address byte, not compared

// A Turbo device's raw rate in a HomePlug 1.0 reply: capped, then rescaled by 85 / 14.
constexpr std::uint16_t kTurboRawCap = 519;
constexpr std::uint32_t kTurboScaleNumerator = 85;
constexpr std::uint32_t kTurboScaleDenominator = 14;
constexpr double kNetworkRateScale = 42;  // the average goes back into raw units

// Conversions.
constexpr double kHp1RawPerUnit = 42;
constexpr double kHp1Slope = 1.1434511434511434;
// With slope and offset, raw 420 gives 10 * 1.14345 - 0.12979, about 11.30. Raw 0 gives about
// -0.13, which updateRate truncates to a zero that still compares equal to 0.
constexpr double kHp1Offset = 0.12978912978912938;
constexpr std::uint32_t kAvNumerator = 200;
constexpr std::uint32_t kAvDenominator = 151;
constexpr double kRateChangeThreshold = 0.02;

// The Turbo curve's corners.
constexpr double kTurboKnee1 = 6;
// The knees and spans are in units of raw / 42. Knee 2 is knee 1 plus span 2, and base 3 is knee 1
// plus rise 2 (6 + 8 = 14), so the pieces join without a jump; change one and its partners must
// follow.
constexpr double kTurboKnee2 = 12.357142857142858;
constexpr double kTurboSpan2 = 6.357142857142858;
constexpr double kTurboSpan3 = 54.59523809523809;
constexpr double kTurboRise2 = 8;
constexpr double kTurboRise3 = 71;
constexpr double kTurboBase3 = 14;

// Network-information confirmation, at record offsets (frame byte + 8).
constexpr std::size_t kFrameToRecord = 29 - 21;  // record byte 29 holds frame byte 21
constexpr std::size_t kStationCountOffset = 38 + kFrameToRecord;
constexpr std::size_t kStationEntriesOffset = 39 + kFrameToRecord;
constexpr std::size_t kStationEntrySize = 15;
constexpr std::size_t kStationRateOffset = 13;

constexpr std::string_view kInt6000 = "INT6000";

bool isZero(const Mac& mac) { return mac == kZeroMac; }

// Bit 0 of the first byte is masked on both sides, so an entry starting 01 matches a slot starting
// 00. findRemote, by contrast, compares the address exactly.
bool sameStation(const Mac& entry, const Mac& slot) {
  return (entry[0] & ~kGroupBit) == (slot[0] & ~kGroupBit) && std::equal(entry.begin() + 1, entry.end(), slot.begin() + 1);
}

void storeNetwork(RemoteDevice& slot, const StationContext& context) {
  // Cleared first because the key may be shorter than the slot's field: after an 8-byte window the
  // remaining bytes are zero instead of the tail of an earlier, longer key.
  slot.networkKey.fill(0);
  std::copy_n(context.networkKey.begin(), std::min(context.networkKey.size(), slot.networkKey.size()),
              slot.networkKey.begin());
  setFixedText(slot.networkName, context.networkName);
}

// A zero address marks a slot that is free. Devices that dropped out keep their address and so
// their slot, which is why an absent device's slot is not reused here until the table is full.
RemoteDevice& slotForNewcomer(CardNetwork& card) {
  for (RemoteDevice& slot : card.remotes)
    if (isZero(slot.mac)) return slot;
  // Full: the last slot's device is forgotten.
  card.remotes.back() = RemoteDevice{};
  return card.remotes.back();
}

}  // namespace

double turboRate(double raw) {
  const double x = raw * 8 / 336;
  if (x <= kTurboKnee1) return x;
  // For example raw 420 gives x = 10, and 4 / 6.357 * 8 + 6 is about 11.03.
  if (x <= kTurboKnee2) return (x - kTurboKnee1) / kTurboSpan2 * kTurboRise2 + kTurboKnee1;
  return (x - kTurboKnee2) / kTurboSpan3 * kTurboRise3 + kTurboBase3;
}

double convertRate(std::uint16_t raw, RateConversion conversion) {
  switch (conversion) {
    case RateConversion::HomePlug1: return raw / kHp1RawPerUnit * kHp1Slope - kHp1Offset;
    case RateConversion::Turbo: return turboRate(raw);
    // Integer arithmetic, so the fraction is already gone here: raw 100 gives 20000 / 151 = 132.
    case RateConversion::Av: return static_cast<double>((std::uint32_t{raw} * kAvNumerator) / kAvDenominator);
  }
  return 0;
}

void updateRate(RateStats& stats, std::uint16_t raw, std::uint16_t counter1, std::uint16_t counter2,
                RateConversion conversion) {
  const double rate = convertRate(raw, conversion);
  if (std::fabs(stats.currentMbps - rate) > kRateChangeThreshold) stats.rateChanged = 1;
  stats.currentMbps = std::trunc(rate);
  // A lowest rate under 1 counts as not yet set, so a zero does not stick: rates 0, 45, 40 leave
  // lowest at 0, then 45, then 40.
  if (stats.currentMbps < stats.lowestMbps || stats.lowestMbps < 1) stats.lowestMbps = stats.currentMbps;
  if (stats.currentMbps > stats.highestMbps) stats.highestMbps = stats.currentMbps;
  // The counters replace the previous values; they are not added up.
  stats.fails = counter1;
  stats.drops = counter2;
}

RemoteDevice* findRemote(CardNetwork& card, const Mac& mac) {
  // The const overload does the search. Casting const away is valid because the card arrives here
  // as non-const.
  return const_cast<RemoteDevice*>(findRemote(std::as_const(card), mac));
}

const RemoteDevice* findRemote(const CardNetwork& card, const Mac& mac) {
  // Free slots hold the zero address, so without this test a zero address would find the first
  // free slot as if it were a device.
  if (isZero(mac)) return nullptr;
  for (const RemoteDevice& slot : card.remotes)
    if (slot.mac == mac) return &slot;
  return nullptr;
}

RemoteDevice* noteStationReply(CardNetwork& card, const Mac& mac, const StationContext& context) {
  // A group address (multicast, broadcast) or the zero address is never one device.
  if (mac == context.localMac || isZero(mac) || (mac[0] & kGroupBit) != 0) return nullptr;
  // The search includes absent slots, so a returning device gets its old slot back with its lowest
  // and highest rates and its counts.
  RemoteDevice* slot = findRemote(card, mac);
  if (!slot) {
    slot = &slotForNewcomer(card);
    slot->mac = mac;
    // The type is set only on entry; a later reply leaves a type assigned since then, such as
    // Turbo, in place.
    slot->remoteType = context.av ? kRemoteAv : kRemoteHomePlug1;
  }
  slot->present = 1;
  // Each reply refills the countdown that ageRemoteDevices runs down.
  slot->missesLeft = static_cast<std::int8_t>(context.missesTillDrop);
  storeNetwork(*slot, context);
  ++slot->replyCount;
  return slot;
}

namespace {

std::size_t statsEntryCount(std::span<const std::uint8_t> frame) {
  // The size test keeps the unsigned subtraction from wrapping on a short frame. A 65-byte frame
  // holds (65 - 24) / 12 = 3 whole entries, and the 5 bytes left over are ignored.
  const std::size_t available =
      frame.size() > kStatsEntriesOffset ? (frame.size() - kStatsEntriesOffset) / kStatsEntrySize : 0;
  return std::min(available, kStatsMaxEntries);
}

// Entry i's rate and counts taken into the slot, when the entry names `station`.
bool takeStatsEntry(RemoteDevice& slot, std::span<const std::uint8_t> frame, std::size_t i, const Mac& station) {
  // The index must be below statsEntryCount, or the subspan would leave the frame. The reads below
  // advance through the entry, so their order is the wire layout.
  ByteReader entry(frame.subspan(kStatsEntriesOffset + i * kStatsEntrySize, kStatsEntrySize));
  if (!sameStation(entry.mac(), station)) return false;
  std::uint16_t raw = entry.le16();
  const std::uint16_t counter1 = entry.le16();
  const std::uint16_t counter2 = entry.le16();
  // The cap is applied before scaling, which also keeps the result within 16 bits: 519 * 85 / 14 =
  // 3151, recorded as 85 Mbit/s after conversion.
  if (slot.remoteType == kRemoteTurbo)
    raw = static_cast<std::uint16_t>(std::uint32_t{std::min(raw, kTurboRawCap)} * kTurboScaleNumerator /
                                     kTurboScaleDenominator);
  updateRate(slot.rates, raw, counter1, counter2, RateConversion::HomePlug1);
  return true;
}

}  // namespace

void takeStationStats(CardNetwork& card, std::span<const std::uint8_t> frame) {
  const std::size_t entries = statsEntryCount(frame);
  // The first matching entry wins, and a present device the reply doesn't list keeps its previous
  // rate.
  for (RemoteDevice& slot : card.remotes) {
    if (!slot.present) continue;
    for (std::size_t i = 0; i < entries; ++i)
      if (takeStatsEntry(slot, frame, i, slot.mac)) break;
  }
}

void takeRemoteStationStats(CardNetwork& card, std::span<const std::uint8_t> frame, const Mac& localMac) {
  ByteReader header(frame);
  header.seek(kStatsSourceOffset);
  const Mac source = header.mac();
  if (!header.ok()) return;
  RemoteDevice* slot = findRemote(card, source);
  // Statistics alone do not enter a device or bring it back; that takes noteStationReply.
  if (!slot || !slot->present) return;
  const std::size_t entries = statsEntryCount(frame);
  for (std::size_t i = 0; i < entries; ++i)
    if (takeStatsEntry(*slot, frame, i, localMac)) return;
}

bool isRemoteStatsReply(std::span<const std::uint8_t> frame) {
  ByteReader reader(frame);
  reader.seek(kStatsKindOffset);
  const std::uint8_t kind = reader.u8();
  return reader.ok() && (kind & kStatsRemoteBit) != 0;
}

void takeNetworkRate(CardNetwork& card, std::span<const std::uint8_t> frame) {
  double sum = 0;
  int passed = 0;
  for (const RemoteDevice& slot : card.remotes) {
    // Slot order matters: with rates 40, 50, an absent slot and then 80, only the first two count,
    // giving 45 * 42 = 1890 raw. This reads rates already stored in the slots, so the station
    // rates have to be taken first.
    if (!slot.present || slot.rates.currentMbps == 0) break;
    sum += slot.rates.currentMbps;
    ++passed;
  }
  const auto raw = static_cast<std::uint16_t>(passed ? std::trunc(sum / passed * kNetworkRateScale) : 0);
  ByteReader counters(frame);
  counters.seek(kStatsNetworkCounter1);
  const std::uint16_t counter1 = counters.le16();
  counters.seek(kStatsNetworkCounter2);
  const std::uint16_t counter2 = counters.le16();
  updateRate(card.networkStats, raw, counter1, counter2, RateConversion::HomePlug1);
}

void ageRemoteDevices(CardNetwork& card, std::uint8_t missesTillDrop) {
  card.presentCount = 0;
  for (RemoteDevice& slot : card.remotes) {
    if (!slot.present) continue;
    // Counted before the countdown and taken back below if the device drops out, so the total ends
    // as the devices still present.
    ++card.presentCount;
    // With 3 misses left and no reply in between, the device drops on the third call.
    if (slot.missesLeft > 0) --slot.missesLeft;
    if (slot.missesLeft != 0) continue;
    slot.present = 0;
    slot.rates.currentMbps = 0;
    slot.missCount += missesTillDrop;
    if (card.presentCount > 0) --card.presentCount;
  }
}

// Addresses and rate history stay, so a device that answers again finds its slot. Unlike ageing,
// this adds nothing to missCount.
void clearRemotePresence(CardNetwork& card) {
  card.presentCount = 0;
  for (RemoteDevice& slot : card.remotes) {
    slot.present = 0;
    slot.rates.currentMbps = 0;
    slot.missesLeft = 0;
  }
}

std::vector<AvStation> avStationList(const mme::AvResult& confirmation) {
  const std::size_t count = confirmation.at(kStationCountOffset);
  // The count comes from the frame, so the entries read are also limited to those that fit whole
  // in the record.
  const std::size_t room = (mme::AvResult::kSize - kStationEntriesOffset) / kStationEntrySize;
  std::vector<AvStation> stations;
  // A count that runs past the frame's end is a forged or broken list: none of it is taken.
  if (kStationEntriesOffset - kFrameToRecord + count * kStationEntrySize > confirmation.frameLength()) return stations;
  for (std::size_t i = 0; i < std::min(count, room); ++i) {
    const std::size_t entry = kStationEntriesOffset + i * kStationEntrySize;
    stations.push_back({confirmation.macAt(entry), confirmation.at(entry + kStationRateOffset)});
  }
  return stations;
}

std::string replaceChipName(std::string text, std::string_view chip) {
  // Only the first occurrence is replaced: "INT6000-1.0" with chip "ABC" becomes "ABC-1.0".
  const auto at = text.find(kInt6000);
  if (at != std::string::npos && !chip.empty()) text.replace(at, kInt6000.size(), chip);
  return text;
}

std::string remoteFirmwareText(std::string text, std::string_view chip) {
  const auto at = text.find(kInt6000);
  // Without a known chip, or without the name in it, the text comes back whole, including whatever
  // precedes the name.
  if (at == std::string::npos || chip.empty()) return text;
  return replaceChipName(text.substr(at), chip);
}

}  // namespace corvane::discovery
