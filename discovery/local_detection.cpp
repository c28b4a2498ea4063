// SPDX-License-Identifier: GPL-3.0-or-later
// Local device detection: which adapter answers on each card, of which
// family, with which address, chip and firmware.
#include <algorithm>
#include <array>
#include <vector>

#include "discovery/local_detection.h"
#include "mme/frame_layout.h"
#include "mme/hp1_frames.h"
#include "discovery/reply_actions.h"
#include "discovery/remote_table.h"
#include "platform/byte_reader.h"

namespace corvane::discovery {

namespace {

// Every family's probe of every card answers within this one deadline.
constexpr unsigned kProbeWaitMs = mme::kConfirmWaitMs;
// A flood cannot hold a collection: it takes at most this many frames.
constexpr int kMaxProbeFrames = 4096;
// A version confirmation shorter than this carries no whole version text.
constexpr std::size_t kVersionConfirmLength = 88;
// The confirmation: parameter reads with waits of 50, 54 and 58 ms.
constexpr int kConfirmAttempts = 3;
constexpr unsigned kConfirmWaitMs = 50;
constexpr unsigned kConfirmWaitStepMs = 4;

// Byte 17 of a statistics or status reply: bit 7 marks a remote device, the rest its kind.
constexpr std::uint8_t kRemoteKindBit = 0x80;
constexpr std::uint8_t kKindMask = 0x7F;
constexpr std::int32_t kLowestHp1Kind = 1;
constexpr std::int32_t kHighestHp1Kind = 3;
// A parameter reply of the first copy shows that the device lets its parameters be read.
constexpr std::uint8_t kFirstCopy = 1;
constexpr std::uint8_t kSecondCopy = 2;

// Parameter reply: byte 17 the copy (1 or 2), the image in bytes 18 to 67.
constexpr std::size_t kCopyOffset = 17;
constexpr std::size_t kImageOffset = 18;
constexpr std::size_t kUniformCheckLength = 7;  // bytes 18 to 24 all equal: no image

bool validCard(int card) { return CardTable::validCard(card); }
constexpr std::size_t kTurboFirmwareTextLength = 64;

// One station's address: not zero, not a group, not the AV local-device alias.
bool namesOneStation(const Mac& address) {
  return address != kZeroMac && !mme::isGroupAddress(address) && address != mme::kAvLocalAddress;
}

// The vendor entry of a version reply: the vendor's identifier and the reply code.
bool isVersionReply(std::span<const std::uint8_t> frame) {
  ByteReader reader(frame);
  reader.seek(mme::kVendorOuiOffset);
  std::array<std::uint8_t, 3> oui{};
  reader.bytes(oui.data(), oui.size());
  const std::uint8_t code = reader.u8();
  return reader.ok() && oui == mme::kHp1VendorOui && code == (mme::kVendorVersionQuery | mme::kVendorReplyBit);
}

}  // namespace

LocalDetection::LocalDetection(link::Link& link, mme::MessageLayer& layer, CardTable& table,
                               const DiscoveryServices& services)
    : link_(link), layer_(layer), table_(table), services_(services) {}

bool LocalDetection::turboCard(int card) const {
  return validCard(card) && table_.local(card).present && probes_[static_cast<std::size_t>(card)].turbo;
}

bool LocalDetection::detectOnly(unsigned families) {
  const bool found = detect(families);
  observingLocalClaims_ = false;
  return found;
}

// Every card is asked at once, for every family asked for, and the answers
// are collected within one deadline: a card without an adapter costs that
// deadline once for all cards, and a Turbo or HomePlug 1.0 adapter answers
// in the same window as an AV one. The local device of a card is the device
// that answers this detection's own requests; frames that waited before them
// are dropped unread. A card that answers in more than one family is AV,
// then Turbo, then HomePlug 1.0.
bool LocalDetection::detect(unsigned families) {
  const int remembered = table_.currentCard();
  const int cards = std::min(link_.adapterCount(), kLocalDeviceCount);
  probes_ = {};
  for (LocalClaim& claim : claims_) claim = {};
  observingLocalClaims_ = (families & kProbeAv) != 0;
  layer_.takeSetAside();  // what the exchanges set aside before this detection claims nothing
  for (int card = 0; card < cards; ++card) {
    if (!link_.isOpen(card)) continue;
    link_.dropWaitingFrames(card);
    if (families & kProbeAv) layer_.sendAvRequest(card, mme::kAvLocalAddress, mme::kMsgGetVersion);
    if (families & kProbeTurbo) layer_.sendVendorRequest(card, kBroadcastMac, mme::kVendorVersionQuery, nullptr, 0);
    if (families & kProbeHp1) layer_.sendNetworkStatsRequest(card, kBroadcastMac);
    probes_[static_cast<std::size_t>(card)].asked = true;
  }
  probing_ = true;
  collectProbeAnswers(link_.clock().nowMs() + kProbeWaitMs, [&] {
    for (std::size_t card = 0; card < probes_.size(); ++card)
      if (claims_[card].first == kZeroMac && !probes_[card].settled(families)) return false;
    return true;
  });
  probing_ = false;

  // The family flags hold from here: the replies that the follow-ups pump are taken as the family's.
  const CardProbe& currentProbe = probes_[static_cast<std::size_t>(remembered)];
  if (claims_[static_cast<std::size_t>(remembered)].first != kZeroMac) table_.setCurrentIsAv(true);
  else if (currentProbe.turbo) table_.setCurrentIsTurbo(true);
  bool found = false;
  if (identifyAvDevices()) found = true;
  for (int card = 0; card < cards; ++card) {
    const CardProbe& probe = probes_[static_cast<std::size_t>(card)];
    if (claims_[static_cast<std::size_t>(card)].first != kZeroMac) continue;  // AV
    if (probe.turbo ? takeTurboDevice(card) : probe.hp1 && takeHp1Device(card)) found = true;
  }
  return found;
}

// Frames of every card, each through the local-device inspection and the
// probe's classification, until `done` holds or the deadline passes; at
// most kMaxProbeFrames of them.
void LocalDetection::collectProbeAnswers(std::uint64_t deadlineMs, const std::function<bool()>& done) {
  std::array<std::uint8_t, link::kReceiveBufferSize> buffer{};
  for (int taken = 0; taken < kMaxProbeFrames && !done();) {
    std::size_t length = 0;
    if (link_.receiveAnyCard(buffer, length)) {
      ++taken;
      if (length == 0) continue;
      // The inspection may wait for frames of its own: it gets a copy.
      const std::vector<std::uint8_t> frame(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
      const int card = link_.lastSourceCard();
      inspectFrame(card, frame.data(), frame.size());
      classifyProbeAnswer(card, frame);
      if (link_.clock().nowMs() >= deadlineMs) return;
      continue;
    }
    if (!link_.waitForAnyCard(deadlineMs)) return;
  }
}

// The HomePlug 1.0 and Turbo answers of a probe. AV answers are the local
// claims that the inspection notes.
void LocalDetection::classifyProbeAnswer(int card, std::span<const std::uint8_t> frame) {
  if (!validCard(card) || !probes_[static_cast<std::size_t>(card)].asked) return;
  ByteReader reader(frame);
  const Mac destination = reader.mac();
  const Mac source = reader.mac();
  if (reader.be16() != mme::kEtherTypeHomePlug || !reader.ok() || link_.isOwnEcho(card, frame)) return;
  reader.u8();  // entry count
  const std::uint8_t entryType = reader.u8();
  reader.u8();  // entry length
  const std::uint8_t firstData = reader.u8();
  // The local form of a reply carries the same address twice, the card's
  // own included; any other frame from the card's address is not a device's.
  const bool localForm = destination == source && destination != kBroadcastMac;
  if (!localForm && (source == link_.cardMac(card) || !namesOneStation(source))) return;
  CardProbe& probe = probes_[static_cast<std::size_t>(card)];
  if (entryType == mme::kEntryVendor) {
    const mme::VersionReply reply = mme::parseVersionReply(frame);
    if (!reply.remote && isVersionReply(frame) && !probe.turbo) {
      probe.turbo = true;
      probe.turboSource = source;
      probe.turboTexts = reply.texts;
    }
    return;
  }
  const bool localKind = (entryType == mme::kEntryNetworkStats || entryType == mme::kEntryStatusReply) &&
                         (firstData & kRemoteKindBit) == 0;
  if ((localForm || localKind) && !probe.hp1) {
    probe.hp1 = true;
    probe.hp1Source = source;
    probe.hp1Kind = entryType == mme::kEntryNetworkStats ? firstData & kKindMask : kKindUnknown;
  }
}

// An AV answer settles a card at once. Without AV in the probe, a Turbo
// adapter's statistics answer is awaited too (so that it is not taken later
// as a station rate reply), and a statistics answer of kind 2 waits for the
// version reply that tells Turbo from a plain device. With AV in the probe
// the other families wait for the deadline: an AV answer still to come takes
// precedence over whatever else claimed the card.
bool LocalDetection::CardProbe::settled(unsigned families) const {
  if (!asked) return true;
  if (families & kProbeAv) return false;
  const bool hp1Done = hp1 || (families & kProbeHp1) == 0;
  if (turbo && hp1Done) return true;
  return hp1 && (hp1Kind != kTypeTurbo || (families & kProbeTurbo) == 0);
}

// The second version request identifies chip and firmware; the address is
// the one that answered the first, so a lost second answer leaves the texts
// as they were but never the address.
bool LocalDetection::identifyAvDevices() {
  bool any = false;
  for (int card = 0; card < kLocalDeviceCount; ++card) {
    LocalClaim& claim = claims_[static_cast<std::size_t>(card)];
    if (claim.first == kZeroMac) continue;
    any = true;
    claim.identified = false;
    layer_.sendAvRequest(card, mme::kAvLocalAddress, mme::kMsgGetVersion);
  }
  // What came after the probe's collection ended, read off before the sends, claims the cards too.
  noteSetAsideClaims();
  if (!any) return false;
  collectProbeAnswers(link_.clock().nowMs() + kProbeWaitMs, [&] {
    return std::all_of(claims_.begin(), claims_.end(),
                       [](const LocalClaim& c) { return c.first == kZeroMac || c.identified; });
  });
  for (int card = 0; card < kLocalDeviceCount; ++card) {
    const LocalClaim& claim = claims_[static_cast<std::size_t>(card)];
    if (claim.first == kZeroMac) continue;
    table_.takeLocalDevice(card, claim.first, kTypeAv, true);
    if (claim.identified) identifyAvDevice(card, claim.identity);
  }
  return true;
}

void LocalDetection::identifyAvDevice(int card, const mme::AvResult& confirmation) {
  if (const std::string_view chip = avChipName(confirmation.deviceId()); !chip.empty()) avChipText_ = chip;
  avVersionText_ = replaceChipName(confirmation.versionText(), avChipText_);
  table_.setLocalTexts(card, {avChipText_, avVersionText_});
}

bool LocalDetection::takeTurboDevice(int card) {
  const CardProbe& probe = probes_[static_cast<std::size_t>(card)];
  turboSeen_ = true;
  turboVersionText_ = probe.turboTexts.version;
  turboVendorText_ = probe.turboTexts.vendor;
  turboProductText_ = probe.turboTexts.product;
  table_.takeLocalDevice(card, probe.turboSource, kTypeTurbo, true);
  awaitLocalRead(card, mme::kLocalReadFirmwareText);
  table_.setLocalTexts(card, {std::string(), turboFirmwareText_});
  return true;
}

// Sends the local read to the card's local device and takes replies (as
// the card's) until the device's answer was stored or the pump's time is up.
bool LocalDetection::awaitLocalRead(int card, std::uint8_t what) {
  localReadStored_ = false;
  const Mac local = table_.local(card).deviceMac;
  layer_.sendLocalRead(card, local, what);
  const std::uint64_t deadline = link_.clock().nowMs() + mme::kReplyPumpMs;
  // Each pass takes what waits; the passes are bounded by the deadline and a count.
  for (int round = 0; round < kMaxProbeFrames && !localReadStored_; ++round) {
    const mme::Hp1Pass pass = layer_.processHp1Replies(local);
    // The replies are the card's: they go where the scan's replies go.
    if (actions_) actions_->take(pass, card);
    if (localReadStored_ || !link_.waitForAnyCard(deadline)) break;
  }
  return localReadStored_;
}

bool LocalDetection::takeHp1Device(int card) {
  const CardProbe& probe = probes_[static_cast<std::size_t>(card)];
  table_.setLocalAddress(card, probe.hp1Source);
  table_.markLocalPresent(card, true);
  if (probe.hp1Kind == kKindUnknown) return true;
  table_.setLocalType(card, probe.hp1Kind);
  if (probe.hp1Kind < kLowestHp1Kind || probe.hp1Kind > kHighestHp1Kind) {
    table_.markLocalPresent(card, false);
    return false;
  }
  confirmLocalDevice(card);
  return true;
}

bool LocalDetection::inspectFrame(int card, const std::uint8_t* frame, std::size_t length) {
  if (!validCard(card)) return false;
  noteLocalClaim(card, std::span(frame, length));
  // The probe classifies its answers itself.
  if (probing_) return false;
  ByteReader reader(frame, length);
  const Mac destination = reader.mac();
  const Mac source = reader.mac();
  const std::uint16_t etherType = reader.be16();
  if (!reader.ok() || (etherType != mme::kEtherTypeHomePlug && etherType != mme::kEtherTypeHomePlugAv)) return false;
  reader.u8();  // entry count
  // Past the end of a short frame these read as zero.
  const std::uint8_t entryType = reader.u8();
  const std::uint8_t entryLength = reader.u8();
  // Byte 17: a statistics reply's kind, a parameter reply's copy.
  const std::uint8_t firstData = reader.u8();

  // Our own frames say nothing of a device; an AV or Turbo card's device is known from its own messages.
  if (table_.avCard(card) || turboCard(card) || link_.isOwnEcho(card, std::span(frame, length))) return false;
  const bool localForm = destination == source && destination != kBroadcastMac;
  if (!localForm && (source == link_.cardMac(card) || !namesOneStation(source))) return false;
  const bool localKind = (entryType == mme::kEntryNetworkStats || entryType == mme::kEntryStatusReply) &&
                         (firstData & kRemoteKindBit) == 0;
  if (localForm || localKind) {
    table_.setLocalAddress(card, source);
    table_.markLocalPresent(card, true);
    if (entryType == mme::kEntryNetworkStats) {
      const std::int32_t kind = firstData & kKindMask;
      table_.setLocalType(card, kind);
      if (kind >= kLowestHp1Kind && kind <= kHighestHp1Kind)
        confirmLocalDevice(card);
      else
        table_.markLocalPresent(card, false);
    }
  }
  // The frame's bytes may be gone after the confirmation's waits: only the copies above are used.
  if (etherType == mme::kEtherTypeHomePlug && entryType == mme::kEntryParameterRead &&
      entryLength == mme::kParameterReplyLength && firstData == kFirstCopy)
    table_.markParametersReadable(card);
  return localForm;
}

// A version confirmation to the card from one station, while a detection
// runs: the local-device alias was asked, so it claims to be the card's local
// device. A second address claiming the same card is noted.
void LocalDetection::noteLocalClaim(int card, std::span<const std::uint8_t> frame) {
  if (!observingLocalClaims_) return;
  ByteReader reader(frame);
  const Mac destination = reader.mac();
  const Mac source = reader.mac();
  const std::uint16_t etherType = reader.be16();
  const std::uint8_t version = reader.u8();
  const std::uint16_t type = reader.le16();
  std::array<std::uint8_t, 3> oui{};
  reader.bytes(oui.data(), oui.size());
  if (!reader.ok() || etherType != mme::kEtherTypeHomePlugAv || version != mme::kAvMessageVersion ||
      oui != mme::kIntellonOui || type != (mme::kMsgGetVersion | mme::kConfirmBit) ||
      frame.size() < kVersionConfirmLength)
    return;
  if (destination != link_.cardMac(card) || source == link_.cardMac(card) || !namesOneStation(source)) return;
  LocalClaim& claim = claims_[static_cast<std::size_t>(card)];
  if (claim.first == kZeroMac) {
    claim.first = source;
    return;
  }
  if (source != claim.first) {
    claim.rival = source;
    return;
  }
  // The claimant's answer to the identifying request.
  if (!claim.identified && layer_.decodeAvMessage(frame, claim.identity) == 0) claim.identified = true;
}

void LocalDetection::confirmLocalDevice(int card) {
  if (!validCard(card) || confirmDepth_ >= kMaxConfirmNesting) return;
  ++confirmDepth_;
  for (int attempt = 0; attempt < kConfirmAttempts; ++attempt) {
    layer_.sendParameterRead(card, link_.cardMac(card), kBroadcastMac, 0);
    if (awaitLocalFormReply(card, kConfirmWaitMs + kConfirmWaitStepMs * static_cast<unsigned>(attempt))) break;
  }
  --confirmDepth_;
}

// Takes the card's frames, each through the inspection, until one in the
// local form came or the time is up. One frame taken or one wait per pass;
// bounded by the deadline and a count (a frame already waiting is still
// looked at when the deadline has just passed).
bool LocalDetection::awaitLocalFormReply(int card, unsigned milliseconds) {
  const std::uint64_t deadline = link_.clock().nowMs() + milliseconds;
  for (int taken = 0; taken < kMaxProbeFrames;) {
    if (const link::LastFrame* last = link_.receiveFrame(card)) {
      ++taken;
      // The inspection may wait for frames of its own, which replace the last frame: it gets a copy.
      const std::vector<std::uint8_t> frame(last->bytes.begin(), last->bytes.begin() + last->length);
      if (inspectFrame(card, frame.data(), frame.size())) return true;
      if (link_.clock().nowMs() >= deadline) return false;
      continue;
    }
    if (!link_.waitForFrame(card, deadline)) return false;
  }
  return false;
}

// The frames the exchanges set aside since the detection, looked at for
// claims of the cards' local devices.
void LocalDetection::noteSetAsideClaims() {
  for (const mme::SetAsideFrame& frame : layer_.takeSetAside()) noteLocalClaim(frame.card, frame.bytes);
}

void LocalDetection::captureParameterImage(int card, std::span<const std::uint8_t> frame) {
  if (!validCard(card) || frame.size() < kImageOffset + kParameterImageSize) return;
  if (frame[mme::kHp1EntryTypeOffset] != mme::kEntryParameterRead ||
      frame[mme::kHp1EntryLengthOffset] != mme::kParameterReplyLength)
    return;
  const std::uint8_t copy = frame[kCopyOffset];
  const auto image = frame.subspan(kImageOffset, kParameterImageSize);
  const auto head = image.first(kUniformCheckLength);
  if (std::all_of(head.begin(), head.end(), [&](std::uint8_t b) { return b == head[0]; })) {
    // Not a real image (erased or unreadable): it goes to the parameter log instead.
    if (services_.appendParameterLog) services_.appendParameterLog(copy == kSecondCopy ? 1 : 0, image);
    return;
  }
  const bool readable = table_.local(card).parametersReadable != 0;
  if ((readable && copy == kFirstCopy) || (!readable && copy == kSecondCopy)) {
    std::copy(image.begin(), image.end(), parameterImage_.begin());
    parameterImageCaptured_ = true;
  }
}

// Two addresses answered as one card's local device: neither is believed,
// and the card has no local device until only one answers.
void LocalDetection::dropContestedLocalDevices() {
  for (int card = 0; card < kLocalDeviceCount; ++card) {
    const LocalClaim& claim = claims_[static_cast<std::size_t>(card)];
    if (claim.rival == kZeroMac) continue;
    contested_[static_cast<std::size_t>(card)] = {claim.first, claim.rival};
    if (table_.local(card).deviceType == kTypeAv) table_.markLocalPresent(card, false);
  }
}

void LocalDetection::storeLocalFirmwareText(const std::string& text) {
  turboFirmwareText_ = text.substr(0, kTurboFirmwareTextLength);
  localReadStored_ = true;
}

void LocalDetection::takeLocalVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts) {
  if (table_.avCard(card)) return;
  table_.setLocalAddress(card, source);
  turboSeen_ = true;
  turboVersionText_ = texts.version;
  turboVendorText_ = texts.vendor;
  turboProductText_ = texts.product;
}

}  // namespace corvane::discovery
