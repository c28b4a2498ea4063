// SPDX-License-Identifier: GPL-3.0-or-later
#include "mme/hp1_frames.h"

#include <algorithm>
#include <cstdio>

#include "mme/frame_layout.h"
#include "mme/message_layer.h"
#include "platform/byte_reader.h"

namespace corvane::mme {

namespace {

// Version reply (vendor code 0x10).
constexpr std::size_t kVersionFlagsOffset = 21;  // bit 0: a remote device
constexpr std::size_t kVersionKindOffset = 23;
constexpr std::size_t kVersionMajorOffset = 24;
constexpr std::size_t kVersionMinorOffset = 25;
constexpr std::size_t kVersionTextsOffset = 26;  // two counted texts
constexpr std::uint8_t kVersionKindFixed = 1;
constexpr std::uint8_t kVersionMinor12 = 0x15;

// Station rate reply (vendor code 0x18).
constexpr std::size_t kStationEntriesOffset = 21;
constexpr std::size_t kStationEntrySize = 14;
constexpr unsigned kStationLengthOverhead = 3;
constexpr std::size_t kStationRateOffset = 6;

// Taking the reader by value lets the seeks here leave the caller's own reader where it was. The
// fixed kind ignores the major byte and looks only at the minor one: 0x15 gives "Version 1.2", any
// other value "Version 1.4". With every other kind both bytes are printed in decimal, so 2 and 5
// give "Version 2.5".
std::string versionText(ByteReader reader) {
  reader.seek(kVersionKindOffset);
  const std::uint8_t kind = reader.u8();
  reader.seek(kVersionMajorOffset);
  const std::uint8_t major = reader.u8();
  reader.seek(kVersionMinorOffset);
  const std::uint8_t minor = reader.u8();
  if (kind == kVersionKindFixed) return minor == kVersionMinor12 ? "Version 1.2" : "Version 1.4";
  char text[Hp1VersionTexts::kVersionField];
  std::snprintf(text, sizeof text, "Version %d.%d", major, minor);
  return text;
}

// A length byte and that many bytes, cut at the frame's end, at a NUL and to
// the field; an empty count gives one space. Leaves the reader after the text.
std::string countedText(ByteReader& reader, std::size_t field) {
  const std::size_t count = reader.u8();
  if (count == 0) return " ";
  // A count of 10 with 4 bytes left copies 4 and skips the other 6, so the reader moves by the
  // stated count whatever was copied.
  const std::size_t available = std::min(count, reader.remaining());
  std::string text(available, '\0');
  reader.bytes(text.data(), available);
  reader.skip(count - available);
  // Without a NUL, find gives npos, the largest size_t, and the minimum falls to one of the other
  // two limits. The text keeps at most field - 1 characters.
  text.resize(std::min({text.find('\0'), text.size(), field - 1}));
  return text;
}

}  // namespace

bool buildHp1Header(std::span<std::uint8_t> frame, const Mac& source, const Mac& destination) {
  if (frame.size() < kHp1HeaderLength) return false;
  // The fill reaches past the EtherType to byte 16, so a caller must write its entry fields after
  // this call, not before it.
  std::fill_n(frame.begin(), kHp1HeaderLength, 0);
  std::copy(destination.begin(), destination.end(), frame.begin() + kDestinationOffset);
  std::copy(source.begin(), source.end(), frame.begin() + kSourceOffset);
  // The EtherType goes out high byte first: 0x88, then 0x7B.
  frame[kEtherTypeOffset] = static_cast<std::uint8_t>(kEtherTypeHomePlug >> 8);
  frame[kEtherTypeOffset + 1] = static_cast<std::uint8_t>(kEtherTypeHomePlug);
  return true;
}

VersionReply parseVersionReply(std::span<const std::uint8_t> frame) {
  ByteReader reader(frame);
  VersionReply reply;
  reader.seek(kVersionFlagsOffset);
  reply.remote = (reader.u8() & 0x01) != 0;
  reply.texts.version = versionText(ByteReader(frame));
  // One reader serves both texts, and vendor must be read before product, because the second text
  // starts where the first ends. A vendor count of 5 at byte 26 covers bytes 27 to 31 and puts the
  // product's count at byte 32.
  ByteReader texts(frame);
  texts.seek(kVersionTextsOffset);
  reply.texts.vendor = countedText(texts, Hp1VersionTexts::kVendorField);
  reply.texts.product = countedText(texts, Hp1VersionTexts::kProductField);
  return reply;
}

void forEachStationRate(std::span<const std::uint8_t> frame,
                        const std::function<void(const Mac& station, std::uint16_t rawRate)>& visit) {
  ByteReader reader(frame);
  reader.seek(kHp1EntryLengthOffset);
  const unsigned stated = reader.u8();
  // A stated length below 3 has to stop here: the unsigned subtraction below would wrap round to a
  // huge entry count.
  if (!reader.ok() || stated < kStationLengthOverhead) return;
  // A stated length of 31 gives (31 - 3) / 14 = 2 entries; a remainder that does not fill an entry
  // is dropped.
  const std::size_t count = (stated - kStationLengthOverhead) / kStationEntrySize;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kStationEntriesOffset + i * kStationEntrySize;
    // The stated count is not enough by itself: two entries need a frame of 21 + 28 = 49 bytes.
    // The first entry that does not fit ends the walk, and those before it have already been
    // visited.
    if (entry + kStationEntrySize > frame.size()) return;
    reader.seek(entry);
    const Mac station = reader.mac();
    reader.seek(entry + kStationRateOffset);
    visit(station, reader.be16());
  }
}

namespace {

// A request with one entry; every byte the request does not name stays zero.
std::vector<std::uint8_t> hp1Request(const Mac& source, const Mac& destination, std::size_t length,
                                     std::uint8_t type, std::uint8_t statedLength) {
  std::vector<std::uint8_t> frame(length, 0);
  // The header comes first because it clears bytes 0 to 16, which include the entry length set
  // below. The length passed in must therefore be at least 17.
  buildHp1Header(frame, source, destination);
  frame[kHp1EntryCountOffset] = 1;
  frame[kHp1EntryTypeOffset] = type;
  frame[kHp1EntryLengthOffset] = statedLength;
  return frame;
}

}  // namespace

std::vector<std::uint8_t> makeParametersRequest(const Mac& source, const Mac& destination) {
  return hp1Request(source, destination, kParametersRequestLength, kEntryParametersRequest, 0);
}

std::vector<std::uint8_t> makeParameterRead(const Mac& source, const Mac& destination, std::uint8_t selector) {
  auto frame = hp1Request(source, destination, kParameterReadLength, kEntryParameterRead, kParameterReadDataLength);
  frame[kHp1EntryDataOffset] = selector;
  return frame;
}

std::vector<std::uint8_t> makeNetworkStatsRequest(const Mac& source, const Mac& destination) {
  auto frame = hp1Request(source, destination, kNetworkStatsRequestLength, kEntryNetworkStats,
                          kNetworkStatsStatedLength);
  // The reply pump compares against this same value to tell our own request coming back from a
  // station's answer.
  frame[kHp1EntryDataOffset] = kNetworkStatsFromHost;
  return frame;
}

std::vector<std::uint8_t> makeLocalRead(const Mac& source, const Mac& destination, std::uint8_t what) {
  auto frame = hp1Request(source, destination, kLocalReadLength, kEntryLocalReadRequest, 1);
  // The reply carries such a selector too, and handleLocalReadReply chooses by it how to read the
  // data that follows.
  frame[kHp1EntryDataOffset] = what;
  return frame;
}

std::vector<std::uint8_t> makeVendorRequest(const Mac& source, const Mac& destination, std::uint8_t code,
                                            const std::uint8_t* data, std::uint8_t dataLength) {
  // Checked before anything is built, so the copy below cannot run past the frame's fixed length.
  // The empty result makes sendHp1 report failure.
  if (dataLength > kVendorRequestLength - kVendorDataOffset) return {};
  auto frame = hp1Request(source, destination, kVendorRequestLength, kEntryVendor,
                          static_cast<std::uint8_t>(dataLength + kVendorOverhead));
  std::copy(kHp1VendorOui.begin(), kHp1VendorOui.end(), frame.begin() + kVendorOuiOffset);
  frame[kVendorCodeOffset] = code;
  // With null data the stated length still counts dataLength bytes; they are the zeros the frame
  // was created with.
  if (data) std::copy_n(data, dataLength, frame.begin() + kVendorDataOffset);
  return frame;
}

bool MessageLayer::sendHp1(int card, const std::vector<std::uint8_t>& frame) {
  // An empty frame, the sign of a refused request, returns false before the link is touched.
  return !frame.empty() && link_.sendFrame(card, frame.data(), static_cast<std::uint16_t>(frame.size()));
}

bool MessageLayer::sendParametersRequest(int card, const Mac& source, const Mac& destination) {
  return sendHp1(card, makeParametersRequest(source, destination));
}

bool MessageLayer::sendParameterRead(int card, const Mac& source, const Mac& destination,
                                     std::uint8_t selector) {
  return sendHp1(card, makeParameterRead(source, destination, selector));
}

bool MessageLayer::sendNetworkStatsRequest(int card, const Mac& destination) {
  // The source is the address of the card that sends, so the answer comes back to an address that
  // meantForCard accepts.
  return sendHp1(card, makeNetworkStatsRequest(link_.cardMac(card), destination));
}

bool MessageLayer::sendLocalRead(int card, const Mac& localDevice, std::uint8_t what) {
  return sendHp1(card, makeLocalRead(link_.cardMac(card), localDevice, what));
}

bool MessageLayer::sendVendorRequest(int card, const Mac& destination, std::uint8_t code, const std::uint8_t* data,
                                     std::uint8_t dataLength) {
  return sendHp1(card, makeVendorRequest(link_.cardMac(card), destination, code, data, dataLength));
}

}  // namespace corvane::mme
