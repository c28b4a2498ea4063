// SPDX-License-Identifier: GPL-3.0-or-later
// The discovery state, the message layer's handlers and the remote table of
// the current card.
#include "discovery/discovery.h"

#include <algorithm>

#include "mme/av_encoders.h"
#include "mme/hp1_frames.h"

namespace corvane::discovery {

namespace {

constexpr std::size_t kTurboFirmwareTextLength = 64;

bool validCardIndex(int card) { return card >= 0 && card < kLocalDeviceCount; }

}  // namespace

Discovery::Discovery(link::Link& link, mme::MessageLayer& layer, store::DeviceDatabase& database,
                     link::DeviceLock& lock)
    : link_(link), layer_(layer), database_(database), lock_(lock) {}

Discovery::~Discovery() {
  if (scanLog_) std::fclose(scanLog_);
}

void Discovery::setCurrentCard(int card) {
  currentCard_ = std::clamp(card, 0, kLocalDeviceCount - 1);
}

void Discovery::setMissesTillDrop(int misses) {
  missesTillDrop_ = static_cast<std::uint8_t>(std::clamp<int>(misses, kMinMissesTillDrop, kMaxMissesTillDrop));
}

std::string Discovery::deviceTypeName(int card) const {
  if (card < 0 || card >= kLocalDeviceCount) return {};
  return std::string(deviceTypeNameOf(local_[static_cast<std::size_t>(card)].deviceType));
}

// The HomePlug 1.0 replies.

bool Discovery::processReplies() {
  const mme::Hp1Pass pass = layer_.processHp1Replies(localDeviceMac(currentCard_));
  takeReplies(pass, currentCard_);
  return pass.handled;
}

bool Discovery::pumpReplies() {
  const mme::Hp1Pass pass = layer_.pumpHp1Replies(localDeviceMac(currentCard_));
  takeReplies(pass, currentCard_);
  return pass.handled;
}

void Discovery::takeReplies(const mme::Hp1Pass& pass, int card) {
  for (const mme::Hp1Reply& reply : pass.replies) {
    // The inspection may wait for frames of its own: the reply keeps its copy.
    if (!reply.frame.empty()) inspectFrame(reply.card, reply.frame.data(), reply.frame.size());
    takeReply(reply, card);
  }
}

void Discovery::takeReply(const mme::Hp1Reply& reply, int card) {
  if (!validCardIndex(card)) return;
  switch (reply.kind) {
    case mme::Hp1ReplyKind::FirmwareText:
      storeLocalFirmwareText(reply.firmwareText);
      break;
    case mme::Hp1ReplyKind::KeyWindow:
      storeHp1KeyWindow(reply.keyWindow);
      break;
    case mme::Hp1ReplyKind::LocalVersion:
      takeLocalVersion(card, reply.source, reply.texts);
      break;
    case mme::Hp1ReplyKind::RemoteVersion:
      takeRemoteVersion(card, reply.source, reply.texts);
      break;
    case mme::Hp1ReplyKind::StationRates:
      for (const auto& [station, raw] : reply.rates) takeStationRate(card, station, raw);
      break;
    case mme::Hp1ReplyKind::StationReply:
      takeStationReply(card, reply.source);
      break;
    case mme::Hp1ReplyKind::ParameterImage:
      captureParameterImage(card, reply.frame);
      break;
    case mme::Hp1ReplyKind::NetworkStats:
      takeNetworkStats(card, reply.frame);
      refreshMainPage();
      break;
    case mme::Hp1ReplyKind::Inspect:
      break;
  }
}

Mac Discovery::localDeviceMac(int card) const {
  if (card < 0 || card >= kLocalDeviceCount) return kZeroMac;
  return local_[static_cast<std::size_t>(card)].deviceMac;
}

void Discovery::storeLocalFirmwareText(const std::string& text) {
  turboFirmwareText_ = text.substr(0, kTurboFirmwareTextLength);
  localReadStored_ = true;
}

void Discovery::storeHp1KeyWindow(const mme::KeyWindow& window) {
  hp1KeyWindow_ = window;
  localReadStored_ = true;
}

void Discovery::localVersionReply(const Mac& source, const mme::Hp1VersionTexts& texts) {
  takeLocalVersion(currentCard_, source, texts);
}

void Discovery::takeLocalVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts) {
  if (avCard(card)) return;
  local_[static_cast<std::size_t>(card)].deviceMac = source;
  turboSeen_ = true;
  turboVersionText_ = texts.version;
  turboVendorText_ = texts.vendor;
  turboProductText_ = texts.product;
}

void Discovery::remoteVersionReply(const Mac& source, const mme::Hp1VersionTexts& texts) {
  takeRemoteVersion(currentCard_, source, texts);
}

void Discovery::takeRemoteVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts) {
  if (avCard(card)) return;
  RemoteDevice* slot = discovery::findRemote(network(card), source);
  if (!slot) return;
  slot->present = 1;
  slot->missesLeft = static_cast<std::int8_t>(missesTillDrop_);
  if (slot->remoteType != kRemoteTurbo) {
    slot->remoteType = kRemoteTurbo;
    slot->typeChanged = 1;
  }
  setFixedText(slot->firmwareText, texts.version);
  setFixedText(slot->vendorText, texts.vendor);
  setFixedText(slot->productText, texts.product);
}

void Discovery::updateStationRate(const Mac& station, std::uint16_t rawRate) {
  takeStationRate(currentCard_, station, rawRate);
}

void Discovery::takeStationRate(int card, const Mac& station, std::uint16_t rawRate) {
  if (avCard(card)) return;
  if (RemoteDevice* slot = discovery::findRemote(network(card), station))
    updateRate(slot->rates, rawRate, 0, 0, RateConversion::Turbo);
}

void Discovery::refreshMainPage() {
  if (services.refreshDeviceViews) services.refreshDeviceViews(scanPhase_);
}

// The current card's remote table.

StationContext Discovery::stationContext() const { return stationContext(currentCard_); }

StationContext Discovery::stationContext(int card) const {
  StationContext context;
  context.localMac = local_[static_cast<std::size_t>(card)].deviceMac;
  context.av = currentIsAv_;
  context.missesTillDrop = missesTillDrop_;
  if (currentIsAv_) {
    context.networkKey = avNetworkKey_;
    context.networkName = avNetworkName_;
  } else {
    context.networkKey = hp1KeyWindow_;
    context.networkName = hp1NetworkName_;
  }
  return context;
}

RemoteDevice* Discovery::findRemote(const Mac& mac) { return discovery::findRemote(currentNetwork(), mac); }

void Discovery::noteStationReply(const Mac& address) { takeStationReply(currentCard_, address); }

void Discovery::takeStationReply(int card, const Mac& address) {
  // A HomePlug 1.0 reply on a HomePlug AV card is of the other family: no device of this network.
  if (avCard(card)) return;
  if (discovery::noteStationReply(network(card), address, stationContext(card))) markAnswered(card, address);
}

std::span<const Mac> Discovery::unansweredStations() const {
  return unanswered_[static_cast<std::size_t>(currentCard_)];
}

void Discovery::markAnswered(int card, const Mac& station) {
  auto& list = unanswered_[static_cast<std::size_t>(card)];
  list.erase(std::remove(list.begin(), list.end(), station), list.end());
}

void Discovery::markUnanswered(const Mac& station) {
  auto& list = unanswered_[static_cast<std::size_t>(currentCard_)];
  // Bounded by the slots: a station leaves the list when it answers or its slot is reused.
  if (std::find(list.begin(), list.end(), station) == list.end()) list.push_back(station);
  if (list.size() > kRemoteSlotCount) list.erase(list.begin());
}

void Discovery::takeNetworkStats(std::span<const std::uint8_t> frame) { takeNetworkStats(currentCard_, frame); }

void Discovery::takeNetworkStats(int card, std::span<const std::uint8_t> frame) {
  // An AV network's rates come from its station list alone.
  if (avCard(card)) return;
  // Every family's statistics reply has the statistics layout, Turbo entries rescaled by the station's type.
  if (isRemoteStatsReply(frame))
    takeRemoteStationStats(network(card), frame, local_[static_cast<std::size_t>(card)].deviceMac);
  else
    takeStationStats(network(card), frame);
  takeNetworkRate(network(card), frame);
}

void Discovery::takeAvStationList(const mme::AvResult& confirmation) {
  const Mac& localMac = local_[static_cast<std::size_t>(currentCard_)].deviceMac;
  for (const AvStation& station : avStationList(confirmation)) {
    if (station.mac == localMac) continue;
    // Listed only: shown, but it is a device of its own only once it answers a request itself.
    RemoteDevice* slot = discovery::noteStationReply(currentNetwork(), station.mac, stationContext());
    if (!slot) continue;
    layer_.sendAvRequest(currentCard_, station.mac, mme::kMsgGetVersion);
    mme::AvResult version;
    if (!layer_.waitForConfirm(mme::kMsgGetVersion, version)) {
      markUnanswered(station.mac);
      continue;
    }
    markAnswered(currentCard_, station.mac);
    setFixedText(slot->firmwareText, remoteFirmwareText(version.versionText(), avChipName(version.deviceId())));
    updateRate(slot->rates, station.rateByte, 0, 0, RateConversion::Av);
  }
}

// Stations of other makers answer no vendor message: the standard discover
// list is where they show, with what is known of them.
void Discovery::takeOtherMakersStations(const std::vector<AvStation>& listed) {
  const Mac& localMac = local_[static_cast<std::size_t>(currentCard_)].deviceMac;
  std::array<std::uint8_t, mme::kAvRequestBufferSize> frame{};
  const std::size_t length = mme::encodeDiscoverList(link_.cardMac(currentCard_), localMac, frame);
  std::vector<mme::DiscoveredStation> heard;
  if (length == 0 || !layer_.sendAvFrame(currentCard_, std::span(frame.data(), length)) || !layer_.waitForDiscoverList(heard))
    return;
  for (const mme::DiscoveredStation& station : heard) {
    const bool inList = std::any_of(listed.begin(), listed.end(), [&](const AvStation& s) { return s.mac == station.mac; });
    if (!station.sameNetwork || station.mac == localMac || inList) continue;
    RemoteDevice* slot = discovery::noteStationReply(currentNetwork(), station.mac, stationContext());
    if (!slot) continue;
    slot->remoteType = kRemoteAv;
    setFixedText(slot->firmwareText, "unknown");
  }
}

// Every card's devices age, not only the current card's: a card the scan
// no longer looks at shows its devices absent, not present for ever.
void Discovery::ageRemoteDevices() {
  writeScanLog();
  for (int card = 0; card < link_.adapterCount() && card < kLocalDeviceCount; ++card)
    discovery::ageRemoteDevices(cards_[static_cast<std::size_t>(card)], missesTillDrop_);
}

}  // namespace corvane::discovery
