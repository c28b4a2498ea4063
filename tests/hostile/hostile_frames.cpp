// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostile/hostile_frames.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "mme/frame_layout.h"
#include "mme/mme_fixture.h"
#include "platform/byte_writer.h"

namespace corvane::test::hostile {

namespace {

constexpr std::size_t kShortestFrame = mme::kEthernetHeaderLength;  // 14
constexpr std::size_t kLongestFrame = 1514;

// Confirmation lengths the decoder needs before it looks at a body.
constexpr std::size_t kVersionConfirmLength = 88;
constexpr std::size_t kVersionTextField = 64;
constexpr std::size_t kReadConfirmDataAt = 36;
constexpr std::size_t kWriteConfirmLength = 29;
constexpr std::size_t kStationListAt = 38;
constexpr std::size_t kStationEntrySize = 15;
constexpr std::size_t kStationRateAt = 13;
constexpr std::uint16_t kParameterBlockLength = 7992;

// HomePlug 1.0 statistics reply: kind at 17, counters at 20, stations of 12 bytes from 24.
constexpr std::size_t kStatsStationsAt = 24;
constexpr std::size_t kStatsEntrySize = 12;
// Vendor version reply: remote flag at 21, version at 23 to 25, counted texts from 26.
constexpr std::uint8_t kVersionReplyCode = mme::kVendorVersionQuery | mme::kVendorReplyBit;

constexpr Mac kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr std::uint16_t kMsgGetVersionConfirm = mme::kMsgGetVersion | mme::kConfirmBit;
constexpr std::uint16_t kMsgWriteMemoryConfirm = mme::kMsgWriteMemory | mme::kConfirmBit;
constexpr std::uint16_t kMsgStartFirmwareConfirm = mme::kMsgStartFirmware | mme::kConfirmBit;
constexpr std::uint16_t kMsgWriteModuleConfirm = mme::kMsgWriteModule | mme::kConfirmBit;
constexpr std::uint16_t kMsgReadModuleConfirm = mme::kMsgReadModule | mme::kConfirmBit;
constexpr std::uint16_t kMsgCommitConfirm = mme::kMsgCommit | mme::kConfirmBit;
constexpr std::uint16_t kMsgNetworkInfoConfirm = mme::kMsgNetworkInfo | mme::kConfirmBit;
constexpr std::uint16_t kMsgSetKeyConfirm = mme::kMsgSetKey | mme::kConfirmBit;
constexpr std::uint16_t kMsgConfigBlockConfirm = mme::kMsgReadConfigBlock | mme::kConfirmBit;
constexpr std::uint16_t kMsgHostActionIndication = mme::kMsgHostAction + 2;

// Confirmations that the program waits for at some point of a scan, and some it never asks for.
constexpr std::uint16_t kConfirmations[] = {
    kMsgGetVersionConfirm,  kMsgNetworkInfoConfirm,   kMsgReadModuleConfirm, kMsgWriteModuleConfirm,
    kMsgWriteMemoryConfirm, kMsgCommitConfirm,        kMsgStartFirmwareConfirm, kMsgSetKeyConfirm,
    kMsgConfigBlockConfirm, kMsgHostActionIndication,
};
// The module transfer's confirmations, and those that end a transfer.
constexpr std::uint16_t kTransferConfirmations[] = {kMsgReadModuleConfirm, kMsgWriteModuleConfirm,
                                                    kMsgWriteMemoryConfirm, kMsgCommitConfirm,
                                                    kMsgStartFirmwareConfirm};

constexpr std::uint8_t kStatisticsKinds[] = {0x01, 0x02, 0x03, 0x00, 0x05, 0x7F, 0x81, 0x83};

template <typename T, std::size_t N>
T pick(std::mt19937& random, const T (&items)[N]) {
  return items[random() % N];
}

// Word checksum of the transfer engine: data passes when ~(stated ^ xor of its words) is 0.
std::uint32_t passingChecksum(const Bytes& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4)
    sum ^= std::uint32_t{data[i]} | std::uint32_t{data[i + 1]} << 8 | std::uint32_t{data[i + 2]} << 16 |
           std::uint32_t{data[i + 3]} << 24;
  return ~sum;
}

bool isAvHeader(const Bytes& f) {
  return f.size() >= mme::kAvHeaderLength && f[mme::kAvVersionOffset] == mme::kAvMessageVersion &&
         std::equal(mme::kIntellonOui.begin(), mme::kIntellonOui.end(), f.begin() + mme::kAvOuiOffset);
}

}  // namespace

HostileFrames::HostileFrames(std::uint32_t seed, const Segment& segment) : random_(seed), segment_(segment) {}

long HostileFrames::total() const {
  return std::accumulate(sent_.begin(), sent_.end(), 0L, [](long sum, const auto& entry) { return sum + entry.second; });
}

Bytes HostileFrames::next() {
  static constexpr Recipe kRecipes[] = {
      {"random AV bodies", &HostileFrames::randomAvBody},
      {"random HomePlug 1.0 bodies", &HostileFrames::randomHp1Body},
      {"AV confirmations to other hosts", &HostileFrames::confirmationToOtherHost},
      {"AV confirmations from strangers", &HostileFrames::confirmationFromStranger},
      {"statistics replies", &HostileFrames::statisticsReply},
      {"transfer confirmations", &HostileFrames::transferConfirmation},
      {"host action indications", &HostileFrames::hostActionIndication},
      {"AV version texts past the end", &HostileFrames::overlongAvVersion},
      {"HomePlug 1.0 version texts past the end", &HostileFrames::overlongHp1Version},
      {"frames from the card's own address", &HostileFrames::fromOwnCard},
  };
  const Recipe& recipe = pick(random_, kRecipes);
  Bytes frame = (this->*recipe.make)();
  frame.resize(std::clamp(frame.size(), kShortestFrame, kLongestFrame));
  ++sent_[recipe.name];
  return frame;
}

// Addresses.

Mac HostileFrames::stranger() {
  // Half look like other Intellon adapters next door, half like any host.
  if (coin()) return {0x00, 0xB0, 0x52, 0xBA, 0xD0, byte()};
  return {0x02, 0xBA, 0xD0, 0x00, byte(), byte()};
}

Mac HostileFrames::otherHost() { return {0x02, 0x0E, 0xE0, 0x00, 0x00, byte()}; }

Mac HostileFrames::deviceOrStation() {
  const std::size_t which = upTo(segment_.stations.size());
  return which == 0 ? segment_.localDevice : segment_.stations[which - 1];
}

Mac HostileFrames::anyAddress() {
  switch (random_() % 6) {
    case 0: return segment_.card;
    case 1: return kBroadcast;
    case 2: return otherHost();
    case 3: return mme::kAvLocalAddress;
    case 4: return stranger();
    default: return deviceOrStation();
  }
}

// Frame pieces.

Bytes HostileFrames::avMessage(const Mac& destination, const Mac& source, std::uint16_t type, const Bytes& body) {
  return mme::testing::avFrame(type, body, 0, source, destination);
}

Bytes HostileFrames::hp1Entry(const Mac& destination, const Mac& source, std::uint8_t type, std::uint8_t stated,
                              const Bytes& data) {
  return mme::testing::hp1Frame(type, data, 0, stated, source, destination);
}

// Half the frames keep their natural length, the others grow random tails.
void HostileFrames::padRandomly(Bytes& frame, std::size_t atLeast) {
  if (frame.size() < atLeast) frame.resize(atLeast, 0);
  if (coin() || frame.size() >= kLongestFrame) return;
  const std::size_t target = frame.size() + upTo(kLongestFrame - frame.size());
  while (frame.size() < target) frame.push_back(byte());
}

// A well-formed body of each confirmation, with content a device never sent.
Bytes HostileFrames::avConfirmationBody(std::uint16_t type) {
  Bytes body;
  ByteWriter w(body);
  switch (type) {
    case kMsgGetVersionConfirm: {
      constexpr std::string_view kText = "INT6000-MAC-FORGED";
      w.u8(0);
      w.u8(static_cast<std::uint8_t>(1 + upTo(1)));  // INT6000 or INT6300: never the real chip
      w.u8(static_cast<std::uint8_t>(kText.size()));
      w.fixedText(kText, kVersionTextField);
      break;
    }
    case kMsgNetworkInfoConfirm: {
      w.u8(1);  // one network
      w.zeros(kStationListAt - mme::kAvBodyOffset - 1);
      const std::size_t count = 1 + upTo(8);
      w.u8(static_cast<std::uint8_t>(count));
      for (std::size_t i = 0; i < count; ++i) {
        Bytes entry(kStationEntrySize, 0);
        const Mac mac = coin() ? stranger() : segment_.stations[i % segment_.stations.size()];
        std::copy(mac.begin(), mac.end(), entry.begin());
        entry[kStationRateAt] = byte();
        w.bytes(entry.data(), entry.size());
      }
      break;
    }
    case kMsgReadModuleConfirm: {
      Bytes data(4 * (1 + upTo(64)));
      for (auto& b : data) b = byte();
      if (data.size() >= 6) {  // a parameter block's stated length at data bytes 4 and 5
        data[4] = static_cast<std::uint8_t>(kParameterBlockLength);
        data[5] = static_cast<std::uint8_t>(kParameterBlockLength >> 8);
      }
      w.u8(coin() ? 0 : 1);  // a good chunk or a refusal
      w.zeros(3);
      w.u8(2);  // module: the parameter block
      w.u8(0);
      w.le16(static_cast<std::uint16_t>(data.size()));
      w.le32(coin() ? 0 : static_cast<std::uint32_t>(1024 * upTo(7)));
      w.le32(passingChecksum(data));
      w.bytes(data.data(), data.size());
      break;
    }
    case kMsgWriteModuleConfirm:
      w.u8(byte() & 1);
      w.u8(2);
      w.u8(0);
      w.le16(1024);
      w.le32(static_cast<std::uint32_t>(1024 * upTo(7)));
      break;
    case kMsgWriteMemoryConfirm:
      w.u8(byte() & 1);
      w.le32(0x01F00000);
      w.le32(1024);
      break;
    case kMsgConfigBlockConfirm:
      w.u8(0);
      w.u8(16);
      for (int i = 0; i < 16; ++i) w.u8(byte());
      break;
    default:  // commit, start firmware, set key, host action: the status byte
      w.u8(byte() & 1);
      w.u8(byte());
      break;
  }
  return body;
}

// Recipes.

Bytes HostileFrames::randomAvBody() {
  Bytes frame = avMessage(anyAddress(), coin() ? stranger() : deviceOrStation(), 0, {});
  frame.resize(kShortestFrame + upTo(kLongestFrame - kShortestFrame));
  for (std::size_t i = mme::kAvVersionOffset; i < frame.size(); ++i) frame[i] = byte();
  if (isAvHeader(frame)) frame[mme::kAvVersionOffset] = 1;  // random, so never a real message
  return frame;
}

Bytes HostileFrames::randomHp1Body() {
  const Mac destination = anyAddress();
  Bytes frame = hp1Entry(destination, coin() ? stranger() : deviceOrStation(), 0, 0, {});
  frame.resize(kShortestFrame + upTo(kLongestFrame - kShortestFrame));
  for (std::size_t i = mme::kHp1EntryCountOffset; i < frame.size(); ++i) frame[i] = byte();
  // A parameters reply is how a HomePlug 1.0 adapter makes itself known: not noise.
  if (frame.size() > mme::kHp1EntryTypeOffset && frame[mme::kHp1EntryTypeOffset] == mme::kEntryParametersReply)
    frame[mme::kHp1EntryTypeOffset] = mme::kEntryParametersReply + 1;
  return frame;
}

Bytes HostileFrames::confirmationToOtherHost() {
  const std::uint16_t type = pick(random_, kConfirmations);
  Bytes frame = avMessage(otherHost(), deviceOrStation(), type, avConfirmationBody(type));
  padRandomly(frame, type == kMsgGetVersionConfirm ? kVersionConfirmLength : mme::kAvMinMessageLength);
  return frame;
}

// A version confirmation to the card from a stranger is left out: the program
// asks the local device alias, which any adapter on the segment may answer.
Bytes HostileFrames::confirmationFromStranger() {
  std::uint16_t type = pick(random_, kConfirmations);
  if (type == kMsgGetVersionConfirm) type = kMsgNetworkInfoConfirm;
  Bytes frame = avMessage(segment_.card, stranger(), type, avConfirmationBody(type));
  padRandomly(frame, mme::kAvMinMessageLength);
  return frame;
}

Bytes HostileFrames::statisticsReply() {
  Bytes data;
  ByteWriter w(data);
  w.u8(pick(random_, kStatisticsKinds));
  w.u8(byte());
  w.u8(byte());
  w.le16(static_cast<std::uint16_t>(random_()));  // the network's two counters
  w.le16(static_cast<std::uint16_t>(random_()));
  w.zeros(kStatsStationsAt - mme::kHp1EntryDataOffset - data.size());
  const std::size_t count = upTo(20);  // more than the 15 a reply may hold
  for (std::size_t i = 0; i < count; ++i) {
    const Mac mac = coin() ? segment_.stations[i % segment_.stations.size()] : stranger();
    w.mac(mac);
    w.le16(static_cast<std::uint16_t>(random_()));
    w.le16(static_cast<std::uint16_t>(random_()));
    w.le16(static_cast<std::uint16_t>(random_()));
  }
  static_assert(kStatsEntrySize == 12);
  const Mac source = coin() ? stranger() : deviceOrStation();
  Bytes frame = hp1Entry(coin() ? segment_.card : kBroadcast, source, mme::kEntryNetworkStats,
                         coin() ? mme::kNetworkStatsStatedLength : byte(), data);
  // Wrong lengths: cut anywhere after the header, or padded.
  if (coin()) frame.resize(kShortestFrame + upTo(frame.size() - kShortestFrame));
  else padRandomly(frame, frame.size());
  return frame;
}

Bytes HostileFrames::transferConfirmation() {
  const std::uint16_t type = pick(random_, kTransferConfirmations);
  // A stranger's to the card, or the local device's to another host.
  const bool toCard = coin();
  Bytes frame = avMessage(toCard ? segment_.card : otherHost(), toCard ? stranger() : segment_.localDevice, type,
                          avConfirmationBody(type));
  if (coin()) frame.resize(mme::kAvHeaderLength + upTo(kWriteConfirmLength + kReadConfirmDataAt));
  else padRandomly(frame, mme::kAvMinMessageLength);
  return frame;
}

Bytes HostileFrames::hostActionIndication() {
  const Mac source = coin() ? stranger() : segment_.localDevice;
  Bytes frame = avMessage(coin() ? segment_.card : kBroadcast, source, kMsgHostActionIndication, {byte()});
  // Short ones (no action byte) and long ones.
  if (coin()) frame.resize(kShortestFrame + upTo(mme::kAvHeaderLength + 1 - kShortestFrame));
  else padRandomly(frame, mme::kAvMinMessageLength);
  return frame;
}

// Length bytes that claim more text than the frame or the field holds.
Bytes HostileFrames::overlongAvVersion() {
  Bytes body{0, static_cast<std::uint8_t>(1 + upTo(3)), static_cast<std::uint8_t>(65 + upTo(190))};
  const std::size_t textLength = kVersionTextField + upTo(100);
  for (std::size_t i = 0; i < textLength; ++i) body.push_back(static_cast<std::uint8_t>('A' + upTo(25)));
  if (coin()) {
    // Whole, but to another host.
    Bytes frame = avMessage(otherHost(), deviceOrStation(), kMsgGetVersionConfirm, body);
    padRandomly(frame, kVersionConfirmLength);
    return frame;
  }
  // To us, but cut before the text ends.
  Bytes frame = avMessage(segment_.card, coin() ? stranger() : deviceOrStation(), kMsgGetVersionConfirm, body);
  frame.resize(mme::kAvBodyOffset + upTo(kVersionConfirmLength - 1 - mme::kAvBodyOffset));
  return frame;
}

Bytes HostileFrames::overlongHp1Version() {
  Bytes data;
  ByteWriter w(data);
  w.bytes(mme::kHp1VendorOui.data(), mme::kHp1VendorOui.size());
  w.u8(kVersionReplyCode);
  w.u8(byte());  // bit 0: a remote device's reply
  w.u8(byte());
  w.u8(byte());  // version bytes
  w.u8(byte());
  w.u8(byte());
  w.u8(static_cast<std::uint8_t>(100 + upTo(155)));  // vendor text length
  const std::size_t vendorBytes = upTo(120);
  for (std::size_t i = 0; i < vendorBytes; ++i) w.u8(static_cast<std::uint8_t>('a' + upTo(25)));
  w.u8(0xFF);  // product text length
  const Mac destination = coin() ? segment_.card : kBroadcast;
  Bytes frame = hp1Entry(destination, coin() ? stranger() : deviceOrStation(), mme::kEntryVendor, byte(), data);
  if (coin()) frame.resize(mme::kHp1EntryDataOffset + upTo(frame.size() - mme::kHp1EntryDataOffset));
  return frame;
}

// Replies that claim to come from the card itself: nothing a device says.
Bytes HostileFrames::fromOwnCard() {
  const Mac destination = anyAddress();
  switch (random_() % 4) {
    case 0: {
      const std::uint16_t type = pick(random_, kConfirmations);
      Bytes frame = avMessage(destination, segment_.card, type, avConfirmationBody(type));
      padRandomly(frame, kVersionConfirmLength);
      return frame;
    }
    case 1:
      return hp1Entry(destination, segment_.card, mme::kEntryParametersReply, 0, {});
    case 2:
      return hp1Entry(destination, segment_.card, mme::kEntryNetworkStats, 0xBB, {static_cast<std::uint8_t>(1 + upTo(2))});
    default: {
      Bytes frame = overlongHp1Version();
      std::copy(segment_.card.begin(), segment_.card.end(), frame.begin() + mme::kSourceOffset);
      return frame;
    }
  }
}

}  // namespace corvane::test::hostile
