// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/link_quality.h"

#include "mme/frame_layout.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

namespace {

// Turns received confirmations into plain structs: a tone map, a set of link counters or a list of
// stations. Each decoder first calls headerIs, which checks the header and leaves the reader at
// the body, then reads the fields in wire order, so no read can be moved or dropped. A frame too
// short for its contents is Truncated even if its header is wrong as well. The result is built in
// a local and handed to out only after every check, so out keeps its old value on any other
// status.
std::uint64_t le64(ByteReader& reader) {
  const std::uint64_t low = reader.le32();
  // The low half has its own statement because C++ does not fix which of two reads in one
  // expression runs first. Halves of 1 and 2 give 2 * 2^32 + 1 = 8589934593.
  return low | (std::uint64_t{reader.le32()} << 32);
}

// The EtherType and the message type, and for a vendor message its identifier.
bool headerIs(ByteReader& reader, std::uint16_t type, bool vendor) {
  reader.seek(kEtherTypeOffset);
  const bool avFrame = reader.be16() == kEtherTypeHomePlugAv;
  const std::uint8_t version = reader.u8();
  const bool typeMatches = reader.le16() == type;
  if (!vendor) {
    // Done even when the header does not match, since the callers read on and judge the header
    // later.
    reader.seek(kAvStandardBodyOffset);
    return avFrame && typeMatches && version == kAvStandardVersion;
  }
  std::array<std::uint8_t, 3> oui{};
  reader.bytes(oui.data(), oui.size());
  return avFrame && typeMatches && version == kAvMessageVersion && oui == kIntellonOui;
}

}  // namespace

std::uint32_t ToneMap::totalBits() const {
  std::uint32_t total = 0;
  for (const std::uint8_t b : bits) total += b;
  return total;
}

// Carriers with zero bits are left out of the divisor: 0, 10 and 6 average to 8, not 5.33.
double ToneMap::averageBits() const {
  std::uint32_t used = 0;
  for (const std::uint8_t b : bits) used += b != 0 ? 1 : 0;
  return used == 0 ? 0.0 : static_cast<double>(totalBits()) / used;
}

DecodeStatus decodeToneMap(std::span<const std::uint8_t> frame, std::uint16_t type, ToneMap& out) {
  if (type != (kMsgToneMapTx | kConfirmBit) && type != (kMsgToneMapRx | kConfirmBit)) return DecodeStatus::Invalid;
  // The receive answer must be 3 bytes longer, although those last bytes are not decoded.
  const std::size_t needed = type == (kMsgToneMapRx | kConfirmBit) ? kToneMapRxCnfLength : kToneMapTxCnfLength;
  ByteReader reader(frame);
  const bool header = headerIs(reader, type, true);
  if (frame.size() < needed) return DecodeStatus::Truncated;
  if (!header) return DecodeStatus::Invalid;
  ToneMap map;
  map.status = reader.u8();
  map.slot = reader.u8();
  map.toneMapsInUse = reader.u8();
  map.activeCarriers = reader.le16();
  map.bits.resize(kCarrierCount);
  for (std::size_t i = 0; i < kCarrierCount; i += 2) {
    const std::uint8_t pair = reader.u8();
    const std::uint8_t codes[2] = {static_cast<std::uint8_t>(pair & 0x0F), static_cast<std::uint8_t>(pair >> 4)};
    // 1,155 carriers fill 577 bytes and half of another, so the last byte's high nibble belongs to
    // no carrier and is ignored. A byte of 0x53 gives carrier i code 3 (3 bits) and carrier i + 1
    // code 5 (6 bits).
    for (std::size_t k = 0; k < 2 && i + k < kCarrierCount; ++k) {
      // Codes 9 to 15 have no table entry, and one of them rejects the whole map.
      if (codes[k] >= kModulationBits.size()) return DecodeStatus::Invalid;
      map.bits[i + k] = kModulationBits[codes[k]];
    }
  }
  if (!reader.ok()) return DecodeStatus::Truncated;
  if (map.activeCarriers > kCarrierCount || map.toneMapsInUse > kMaxToneMapSlots ||
      map.slot >= kMaxToneMapSlots)
    return DecodeStatus::Invalid;
  out = std::move(map);
  return DecodeStatus::Ok;
}

DecodeStatus decodeLinkStats(std::span<const std::uint8_t> frame, LinkStats& out) {
  ByteReader reader(frame);
  const bool header = headerIs(reader, kMsgLinkStats | kConfirmBit, true);
  LinkStats stats;
  stats.status = reader.u8();
  const std::uint8_t direction = reader.u8();
  stats.linkId = reader.u8();
  stats.tei = reader.u8();
  LinkCounters& c = stats.counters;
  c.txAcknowledged = le64(reader);
  c.txCollided = le64(reader);
  c.txFailed = le64(reader);
  c.txBlocksPassed = le64(reader);
  c.txBlocksFailed = le64(reader);
  c.rxAcknowledged = le64(reader);
  c.rxFailed = le64(reader);
  c.rxBlocksPassed = le64(reader);
  c.rxBlocksFailed = le64(reader);
  le64(reader);  // turbo bit errors of the blocks passed and failed: not shown
  le64(reader);
  const std::uint8_t intervals = reader.u8();
  // The interval details are not kept, but skipping them lets ok() notice a frame cut short inside
  // them. Six intervals take 6 * 33 = 198 bytes.
  reader.skip(std::size_t{intervals} * kLinkStatsIntervalBytes);
  if (!reader.ok()) return DecodeStatus::Truncated;
  if (!header || direction != kLinkStatsBothWays || intervals > kMaxLinkStatsIntervals)
    return DecodeStatus::Invalid;
  out = stats;
  return DecodeStatus::Ok;
}

DecodeStatus decodeDiscoverList(std::span<const std::uint8_t> frame, std::vector<DiscoveredStation>& out) {
  ByteReader reader(frame);
  const bool header = headerIs(reader, kMsgDiscoverList | kConfirmBit, false);
  // The count is a single byte, so a damaged frame can ask for 255 entries at most. Zero stations
  // are valid and give an empty list.
  std::vector<DiscoveredStation> stations(reader.u8());
  for (DiscoveredStation& s : stations) {
    s.mac = reader.mac();
    s.tei = reader.u8();
    s.sameNetwork = (reader.u8() & 0x01) != 0;
    reader.skip(2);  // short network id, coordinator capability
    s.signalLevel = reader.u8();
    s.averageBle = reader.u8();
  }
  const std::uint8_t networks = reader.u8();
  reader.skip(std::size_t{networks} * kDiscoverNetworkBytes);
  if (!reader.ok()) return DecodeStatus::Truncated;
  if (!header) return DecodeStatus::Invalid;
  // A station needs an address of its own: one zero address, or one with the group bit set in its
  // first byte, rejects the whole list.
  for (const DiscoveredStation& s : stations)
    if (s.mac == kZeroMac || (s.mac[0] & 0x01) != 0) return DecodeStatus::Invalid;
  out = std::move(stations);
  return DecodeStatus::Ok;
}

}  // namespace corvane::mme
