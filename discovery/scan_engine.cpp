// SPDX-License-Identifier: GPL-3.0-or-later
// The scan cycle: timer ticks that pump replies and spread the requests of a
// cycle over phases 1 to 5, and the full step at phase 7 that ages the
// remote devices, lists the cards again (opening only new ones), detects the
// local devices again and names the network.
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/network_identification.h"
#include "discovery/parameter_block.h"
#include "mme/frame_layout.h"

namespace corvane::discovery {

namespace {

constexpr std::uint8_t kSelectorParameters = 0x00;
constexpr std::uint8_t kSelectorOther = 0x10;  // the read of a device not known to be readable
constexpr int kParameterBlockModule = 2;
constexpr std::size_t kKeyReadBufferSize = 12000;  // the longest parameter block the key read takes
// The whole key read, however the device answers.
constexpr unsigned kKeyReadDeadlineMs = 1000;
// The HomePlug 1.0 image holds the key-slot byte and the key window at bytes 14 to 21.
constexpr std::size_t kImageKeyWindowOffset = 14;
constexpr std::size_t kAvNetworkNameLength = kNetworkNameSize - 1;
constexpr std::size_t kHp1NetworkNameLength = 45;

security::KeyBlock windowAsKey(const KeyWindow& window) {
  security::KeyBlock key{};
  std::copy(window.begin(), window.end(), key.begin());
  return key;
}

}  // namespace

bool Discovery::startScanEngine(std::uint16_t period, int misses, bool autoScan) {
  stopScanning();
  const bool found = runFullScanStep();
  scanPeriod_ = std::max<std::uint16_t>(period, 1);
  setMissesTillDrop(misses);
  if (services.setAutoScan) services.setAutoScan(autoScan);
  // Without a local device the timer stays off until the next scan request.
  if (!found) return found;
  startScanning();
  if (settings.firstListAtOnce && !firstCycleRun_) runFirstCycleAtOnce();
  return found;
}

// The first list a user sees should not wait for the timer: the phases that
// ask for the stations and their rates run once, back to back, right after
// the first full step. Each phase's replies are taken before the next one
// asks: on a HomePlug 1.0 or Turbo card for the reply period, as many
// stations as there are answering within it; on an AV card the rate query
// waits for its own confirmation and the other family's replies are only
// cleared away. The timer's cycle is left where startScanning put it, so
// later cycles tick as before.
void Discovery::runFirstCycleAtOnce() {
  firstCycleRun_ = true;
  if (!localPresent()) return;
  for (const int phase : {1, 2, 3}) {
    runPhaseWork(phase);
    if (currentIsAv_) processReplies();
    else pumpReplies();
  }
}

void Discovery::stopScanning() {
  running_ = false;
  if (services.timerChanged) services.timerChanged(false, timerIntervalMs());
}

void Discovery::startScanning() {
  tickCount_ = 0;
  scanPhase_ = 1;
  running_ = true;
  if (services.timerChanged) services.timerChanged(true, timerIntervalMs());
}

void Discovery::scanTimerTick() {
  if (!running_) return;
  if (services.tickMayRun && !services.tickMayRun()) return;
  // A device operation holds the lock: this tick is skipped like a paused one.
  std::unique_lock hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return;
  processReplies();
  if (++tickCount_ >= scanPeriod_) {
    tickCount_ = 0;
    ++scanPhase_;
  }
  if (scanPhase_ == kFullStepPhase) {
    ageRemoteDevices();
    runFullScanStep();
    if (services.refreshDeviceViews) services.refreshDeviceViews(kFullStepPhase);
    tickCount_ = 0;
    scanPhase_ = 0;
    if (services.clearForceScan) services.clearForceScan();
  }
  runScanPhase();
}

void Discovery::runScanPhase() {
  if (!localPresent() || scanPhase_ < 1 || scanPhase_ > 5) return;
  runPhaseWork(scanPhase_);
  tickCount_ = 0;
  ++scanPhase_;
}

void Discovery::runPhaseWork(int phase) {
  const LocalDevice& local = local_[static_cast<std::size_t>(currentCard_)];
  const Mac& cardMac = link_.cardMac(currentCard_);
  switch (phase) {
    case 1:
      if (!currentIsTurbo_) sendParameterRead(local.parametersReadable ? kSelectorParameters : kSelectorOther);
      layer_.sendParametersRequest(currentCard_, cardMac, kBroadcastMac);
      if (services.refreshDeviceViews) services.refreshDeviceViews(phase);
      break;
    case 2:
      for (const RemoteDevice& slot : currentNetwork().remotes)
        if (slot.present) layer_.sendParametersRequest(currentCard_, cardMac, slot.mac);
      break;
    case 3:
      queryRates();
      break;
    case 4:
      layer_.sendVendorRequest(currentCard_, kBroadcastMac, mme::kVendorVersionQuery, nullptr, 0);
      if (!currentIsTurbo_ && local.parametersReadable) sendParameterRead(kSelectorParameters);
      break;
    case 5:
      if (!currentIsTurbo_) sendParameterRead(kSelectorOther);
      break;
    default:
      break;
  }
}

bool Discovery::sendParameterRead(std::uint8_t selector) {
  const LocalDevice& local = local_[static_cast<std::size_t>(currentCard_)];
  if (!local.present || local.deviceType == kTypeAdapter) return false;
  return layer_.sendParameterRead(currentCard_, link_.cardMac(currentCard_), kBroadcastMac, selector);
}

void Discovery::queryRates() {
  const Mac& localMac = local_[static_cast<std::size_t>(currentCard_)].deviceMac;
  if (currentIsTurbo_) {
    // The reply is taken with the others, by the next tick's pass.
    layer_.sendVendorRequest(currentCard_, localMac, mme::kVendorStationRates, nullptr, 0);
  } else if (currentIsAv_) {
    layer_.sendAvRequest(currentCard_, localMac, mme::kMsgNetworkInfo);
    mme::AvResult confirmation;
    if (layer_.waitForConfirm(mme::kMsgNetworkInfo, confirmation)) {
      takeAvStationList(confirmation);
      takeOtherMakersStations(avStationList(confirmation));
    }
  } else {
    layer_.sendNetworkStatsRequest(currentCard_, kBroadcastMac);
  }
}

bool Discovery::runFullScanStep() {
  clearLocalPresence();
  link_.openAllCards();
  currentIsAv_ = false;
  currentIsTurbo_ = false;
  avNetworkKeyRead_ = false;
  contested_.fill({});
  detectLocalDevices(kProbeAll);
  dropContestedLocalDevices();
  const bool av = currentIsAv_;
  const bool turbo = currentIsTurbo_;
  const auto presentOf = [this](std::int32_t type) {
    return std::any_of(local_.begin(), local_.end(),
                       [type](const LocalDevice& d) { return d.present && d.deviceType == type; });
  };
  if ((presentOf(kTypeAv) || (turboSeen_ && presentOf(kTypeTurbo))) && services.enableUpgradeButton)
    services.enableUpgradeButton(true);
  if (!anyLocalPresent()) return endFullStep(false);
  // Another card's device was found: the current card has no device to name a network by.
  if (localPresent()) {
    bool existed = false;
    const int record = findLocalRecord(existed);
    security::KeyBlock key{};
    // A HomePlug 1.0 device that never gave its parameters leaves the card records as they are.
    if (!readNetworkKey(av, turbo, key)) {
      // No key ever read for this card: its network is not known, whatever
      // the first detection put there.
      CardNetwork& network = currentNetwork();
      if (av && network.networkKey == decltype(network.networkKey){})
        setFixedText(network.networkName, kUnknownNetworkName);
      return endFullStep(true);
    }
    // A second device that claimed the card meanwhile: its network is nobody's to name.
    noteSetAsideClaims();
    dropContestedLocalDevices();
    if (localPresent()) nameNetwork(av, record, existed, key);
  }
  copyToCardRecords(av);
  return endFullStep(anyLocalPresent());
}

bool Discovery::endFullStep(bool found) {
  observingLocalClaims_ = false;
  if (!found && services.networkChangeRefresh) services.networkChangeRefresh();
  return found;
}

bool Discovery::anyLocalPresent() const {
  return std::any_of(local_.begin(), local_.end(), [](const LocalDevice& d) { return d.present != 0; });
}

// Two addresses answered as one card's local device: neither is believed,
// and the card has no local device until only one answers.
void Discovery::dropContestedLocalDevices() {
  for (std::size_t card = 0; card < claims_.size(); ++card) {
    const LocalClaim& claim = claims_[card];
    if (claim.rival == kZeroMac) continue;
    contested_[card] = {claim.first, claim.rival};
    if (local_[card].deviceType == kTypeAv) local_[card].present = 0;
  }
}

int Discovery::findLocalRecord(bool& existed) {
  const Mac& mac = local_[static_cast<std::size_t>(currentCard_)].deviceMac;
  existed = false;
  // An address that was never read names no device.
  if (mac == kZeroMac) return 0;
  const int index = database_.findRecordByMac(mac);
  existed = index != 0;
  if (existed) return index;
  store::DeviceRecord record;
  record.recordMac = mac;
  setFixedText(record.recordName, database_.freeDeviceName());
  return database_.appendRecord(record);  // 0 when the table is full
}

bool Discovery::readNetworkKey(bool av, bool turbo, security::KeyBlock& key) {
  if (av) {
    // A failed read keeps the key and the name of the last good one.
    avNetworkKeyRead_ = readLocalNetworkKey(local_[static_cast<std::size_t>(currentCard_)].deviceMac, key) == 1 &&
                        key != security::KeyBlock{};
    if (avNetworkKeyRead_) avNetworkKey_ = key;
    return avNetworkKeyRead_;
  }
  if (turbo) {
    awaitLocalRead(currentCard_, mme::kLocalReadNetworkKey);  // the reply stores hp1KeyWindow_
  } else {
    if (!parameterImageCaptured_) return false;
    std::copy_n(parameterImage_.begin() + kImageKeyWindowOffset, hp1KeyWindow_.size(), hp1KeyWindow_.begin());
  }
  key = windowAsKey(hp1KeyWindow_);
  return true;
}

void Discovery::nameNetwork(bool av, int recordIndex, bool existed, const security::KeyBlock& key) {
  IdentifyRequest request;
  request.av = av;
  request.key = key;
  request.recordIndex = recordIndex;
  request.existingRecord = existed;
  if (recordNetworkOnNextScan_) {
    request.recordNetwork = std::string(fixedText(currentNetwork().networkName));
    recordNetworkOnNextScan_ = false;
  }
  const std::string name = identifyNetwork(database_, request);
  if (av)
    avNetworkName_ = name.substr(0, kAvNetworkNameLength);
  else
    hp1NetworkName_ = name.substr(0, kHp1NetworkNameLength);
}

void Discovery::copyToCardRecords(bool av) {
  for (int card = 0; card < link_.adapterCount() && card < kLocalDeviceCount; ++card) {
    LocalDevice& local = local_[static_cast<std::size_t>(card)];
    CardNetwork& network = cards_[static_cast<std::size_t>(card)];
    network.cardMac = link_.cardMac(card);
    network.localPresent = local.present;
    if (network.cardMac == kZeroMac) {
      local.present = 0;
      network.localPresent = 0;
      continue;
    }
    if (!local.present) continue;
    network.localType = local.deviceType;
    network.localMac = local.deviceMac;
    // The network was identified through the current card's device only.
    if (card != currentCard_) continue;
    network.networkKey.fill(0);
    if (av) {
      network.networkKey = avNetworkKey_;
      setFixedText(network.networkName, avNetworkName_);
    } else {
      std::copy(hp1KeyWindow_.begin(), hp1KeyWindow_.end(), network.networkKey.begin());
      setFixedText(network.networkName, hp1NetworkName_);
    }
  }
}

int Discovery::readLocalNetworkKey(const Mac& address, security::KeyBlock& key) {
  std::vector<std::uint8_t> block;
  // Bounded by its count of requests and its deadline (readWholeModule).
  if (!layer_.readWholeModule(currentCard_, address, kParameterBlockModule, kKeyReadBufferSize, mme::kConfirmWaitMs,
                              kKeyReadDeadlineMs, block))
    return -1;
  ParameterBlock parameterBlock;
  const int check = parameterBlock.attachParameterBlock(block);
  std::array<std::uint8_t, kPibNetworkKeyLength> nmk{};
  // Only the one layout whose rules were checked says where the key is: a block of another version gives none.
  if (check != kPibOk || parameterBlock.readNetworkKey(nmk) != kPibOk) return -1;
  std::copy(nmk.begin(), nmk.end(), key.begin());
  return 1;
}

}  // namespace corvane::discovery
