// Local device detection: which adapter answers on each card, of which
// family, with which address, chip and firmware.
#include <algorithm>

#include "discovery/discovery.h"
#include "mme/frame_layout.h"
#include "platform/byte_reader.h"

namespace corvane::discovery {

namespace {

// The HomePlug 1.0 search: one statistics request per attempt, waits growing.
constexpr unsigned kHp1SearchWaitsMs[] = {50, 150, 250};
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

bool validCard(int card) { return card >= 0 && card < kLocalDeviceCount; }

}  // namespace

bool Discovery::avCard(int card) const {
  if (!validCard(card)) return false;
  const LocalDevice& device = local_[static_cast<std::size_t>(card)];
  return card == avProbeCard_ || (device.present && device.deviceType == kTypeAv);
}

void Discovery::clearLocalPresence() {
  for (LocalDevice& device : local_) device.present = 0;
}

// Each card in turn becomes current for its probe; the current card is given back.
bool Discovery::probeEachCard(bool (Discovery::*probe)(int card, int rememberedCard)) {
  const int remembered = currentCard_;
  bool found = false;
  for (int card = 0; card < link_.adapterCount() && card < kLocalDeviceCount; ++card)
    if ((this->*probe)(card, remembered)) found = true;
  currentCard_ = remembered;
  return found;
}

bool Discovery::detectAvLocalDevices() { return probeEachCard(&Discovery::probeAvCard); }

bool Discovery::probeAvCard(int card, int rememberedCard) {
  currentCard_ = card;
  // While the probe waits, HomePlug 1.0 frames do not make this card's device.
  avProbeCard_ = card;
  const bool found = probeAvDevice(card, rememberedCard);
  avProbeCard_ = kNoCard;
  return found;
}

bool Discovery::probeAvDevice(int card, int rememberedCard) {
  mme::AvResult result;
  layer_.sendAvRequest(mme::kAvLocalAddress, mme::kMsgGetVersion);
  if (!layer_.waitForConfirm(mme::kMsgGetVersion, result)) return false;
  if (card == rememberedCard) currentIsAv_ = true;
  // The second answer identifies the device; without it the old texts stay.
  layer_.sendAvRequest(mme::kAvLocalAddress, mme::kMsgGetVersion);
  if (layer_.waitForConfirm(mme::kMsgGetVersion, result)) identifyAvDevice(result);
  LocalDevice& device = local_[static_cast<std::size_t>(card)];
  device.parametersReadable = 1;
  device.present = 1;
  device.deviceType = kTypeAv;
  return true;
}

void Discovery::identifyAvDevice(const mme::AvResult& confirmation) {
  const int source = link_.lastSourceCard();
  if (!validCard(source)) return;
  local_[static_cast<std::size_t>(source)].deviceMac = confirmation.source();
  if (const std::string_view chip = avChipName(confirmation.deviceId()); !chip.empty()) avChipText_ = chip;
  avVersionText_ = replaceChipName(confirmation.versionText(), avChipText_);
  localTexts_[static_cast<std::size_t>(source)] = {avChipText_, avVersionText_};
}

bool Discovery::detectTurboLocalDevices() { return probeEachCard(&Discovery::probeTurboCard); }

bool Discovery::probeTurboCard(int card, int rememberedCard) {
  currentCard_ = card;
  turboSeen_ = false;
  // A local version reply sets turboSeen_ and the card's device address.
  layer_.sendVendorRequest(kBroadcastMac, mme::kVendorVersionQuery, nullptr, 0);
  layer_.pumpHp1Replies();
  if (!turboSeen_) return false;
  if (card == rememberedCard) currentIsTurbo_ = true;
  layer_.sendLocalRead(mme::kLocalReadFirmwareText);
  layer_.pumpHp1Replies();
  LocalDevice& device = local_[static_cast<std::size_t>(card)];
  device.parametersReadable = 1;
  device.present = 1;
  device.deviceType = kTypeTurbo;
  localTexts_[static_cast<std::size_t>(card)] = {std::string(), turboFirmwareText_};
  return true;
}

bool Discovery::detectHp1LocalDevices() {
  for (int card = 0; card < link_.adapterCount() && card < kLocalDeviceCount; ++card) probeHp1Card(card);
  return std::any_of(local_.begin(), local_.end(), [](const LocalDevice& d) { return d.present != 0; });
}

bool Discovery::probeHp1Card(int card) {
  // inspectFrame marks the device present while the waits take frames.
  for (const unsigned waitMs : kHp1SearchWaitsMs) {
    layer_.sendNetworkStatsRequest(card, kBroadcastMac);
    if (link_.waitLocalReply(card, waitMs)) return true;
  }
  return false;
}

void Discovery::inspectFrame(int card, const std::uint8_t* frame, std::size_t length) {
  if (!validCard(card)) return;
  ByteReader reader(frame, length);
  const Mac destination = reader.mac();
  const Mac source = reader.mac();
  const std::uint16_t etherType = reader.be16();
  if (!reader.ok() || (etherType != mme::kEtherTypeHomePlug && etherType != mme::kEtherTypeHomePlugAv)) return;
  reader.u8();  // entry count
  // Past the end of a short frame these read as zero.
  const std::uint8_t entryType = reader.u8();
  const std::uint8_t entryLength = reader.u8();
  // Byte 17: a statistics reply's kind, a parameter reply's copy.
  const std::uint8_t firstData = reader.u8();

  // Our own frames say nothing of a device; an AV card's device is known from its own messages.
  if (source == link_.cardMac(card) || avCard(card)) return;
  if (destination == source && destination != kBroadcastMac) link_.setLocalReplySeen(true);
  LocalDevice& device = local_[static_cast<std::size_t>(card)];
  const bool localKind = (entryType == mme::kEntryNetworkStats || entryType == mme::kEntryStatusReply) &&
                         (firstData & kRemoteKindBit) == 0;
  if (link_.localReplySeen() || localKind) {
    device.deviceMac = source;
    device.present = 1;
    if (entryType == mme::kEntryNetworkStats) {
      device.deviceType = firstData & kKindMask;
      if (device.deviceType >= kLowestHp1Kind && device.deviceType <= kHighestHp1Kind)
        confirmLocalDevice(card);
      else
        device.present = 0;
    }
  }
  // The frame's bytes may be gone after the confirmation's waits: only the copies above are used.
  if (etherType == mme::kEtherTypeHomePlug && entryType == mme::kEntryParameterRead &&
      entryLength == mme::kParameterReplyLength && firstData == kFirstCopy)
    device.parametersReadable = 1;
}

void Discovery::confirmLocalDevice(int card) {
  if (!validCard(card) || confirmDepth_ >= kMaxConfirmNesting) return;
  ++confirmDepth_;
  for (int attempt = 0; attempt < kConfirmAttempts; ++attempt) {
    layer_.sendParameterRead(card, link_.cardMac(card), kBroadcastMac, 0);
    if (link_.waitLocalReply(card, kConfirmWaitMs + kConfirmWaitStepMs * static_cast<unsigned>(attempt))) break;
  }
  --confirmDepth_;
}

void Discovery::captureParameterImage(int card, std::span<const std::uint8_t> frame) {
  if (!validCard(card) || frame.size() < kImageOffset + kParameterImageSize) return;
  if (frame[mme::kHp1EntryTypeOffset] != mme::kEntryParameterRead ||
      frame[mme::kHp1EntryLengthOffset] != mme::kParameterReplyLength)
    return;
  const std::uint8_t copy = frame[kCopyOffset];
  const auto image = frame.subspan(kImageOffset, kParameterImageSize);
  const auto head = image.first(kUniformCheckLength);
  if (std::all_of(head.begin(), head.end(), [&](std::uint8_t b) { return b == head[0]; })) {
    // Not a real image (erased or unreadable): it goes to the parameter log instead.
    if (services.appendParameterLog) services.appendParameterLog(copy == kSecondCopy ? 1 : 0, image);
    return;
  }
  const bool readable = local_[static_cast<std::size_t>(card)].parametersReadable != 0;
  if ((readable && copy == kFirstCopy) || (!readable && copy == kSecondCopy)) {
    std::copy(image.begin(), image.end(), parameterImage_.begin());
    parameterImageCaptured_ = true;
  }
}

}  // namespace corvane::discovery
