// SPDX-License-Identifier: GPL-3.0-or-later
// The scan cycle: timer ticks that take the replies and spread the requests
// of a cycle over phases 1 to 5, and the full step at phase 7 that ages the
// remote devices, lists the cards again (opening only new ones), detects the
// local devices again and names the network.
#include "discovery/scan_engine.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "discovery/parameter_block.h"
#include "mme/av_encoders.h"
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

security::KeyBlock windowAsKey(const KeyWindow& window) {
  security::KeyBlock key{};
  std::copy(window.begin(), window.end(), key.begin());
  return key;
}

}  // namespace

ScanEngine::~ScanEngine() {
  if (scanLog_) std::fclose(scanLog_);
}

bool ScanEngine::start(std::uint16_t period, int misses, bool autoScan) {
  stop();
  const bool found = runFullScanStep();
  scanPeriod_ = std::max<std::uint16_t>(period, 1);
  p_.table.setMissesTillDrop(misses);
  if (p_.services.setAutoScan) p_.services.setAutoScan(autoScan);
  // Without a local device the timer stays off until the next scan request.
  if (!found) return found;
  startScanning();
  if (p_.settings.firstListAtOnce && !firstCycleRun_) runFirstCycleAtOnce();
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
void ScanEngine::runFirstCycleAtOnce() {
  firstCycleRun_ = true;
  if (!localPresent()) return;
  for (const int phase : {1, 2, 3}) {
    runPhaseWork(phase);
    if (p_.table.currentIsAv()) processReplies();
    else pumpReplies();
  }
}

void ScanEngine::stop() {
  running_ = false;
  if (p_.services.timerChanged) p_.services.timerChanged(false, timerIntervalMs());
}

void ScanEngine::startScanning() {
  tickCount_ = 0;
  scanPhase_ = 1;
  running_ = true;
  if (p_.services.timerChanged) p_.services.timerChanged(true, timerIntervalMs());
}

bool ScanEngine::processReplies() {
  const int card = p_.table.currentCard();
  const mme::Hp1Pass pass = p_.layer.processHp1Replies(p_.table.local(card).deviceMac);
  p_.actions.take(pass, card);
  return pass.handled;
}

bool ScanEngine::pumpReplies() {
  const int card = p_.table.currentCard();
  const mme::Hp1Pass pass = p_.layer.pumpHp1Replies(p_.table.local(card).deviceMac);
  p_.actions.take(pass, card);
  return pass.handled;
}

void ScanEngine::tick() {
  if (!running_) return;
  if (p_.services.tickMayRun && !p_.services.tickMayRun()) return;
  // A device operation holds the lock: this tick is skipped like a paused one.
  std::unique_lock hold(p_.lock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  processReplies();
  if (++tickCount_ >= scanPeriod_) {
    tickCount_ = 0;
    ++scanPhase_;
  }
  if (scanPhase_ == kFullStepPhase) {
    ageRemoteDevices();
    runFullScanStep();
    if (p_.services.refreshDeviceViews) p_.services.refreshDeviceViews(kFullStepPhase);
    tickCount_ = 0;
    scanPhase_ = 0;
    if (p_.services.clearForceScan) p_.services.clearForceScan();
    endPhase(kFullStepPhase);
  }
  runScanPhase();
}

void ScanEngine::runScanPhase() {
  if (!localPresent() || scanPhase_ < 1 || scanPhase_ > 5) return;
  const int phase = scanPhase_;
  runPhaseWork(phase);
  tickCount_ = 0;
  ++scanPhase_;
  endPhase(phase);
}

void ScanEngine::endPhase(int phase) {
  if (p_.services.phaseEnded) p_.services.phaseEnded(phase);
}

void ScanEngine::runPhaseWork(int phase) {
  const int card = p_.table.currentCard();
  const LocalDevice& local = p_.table.local(card);
  const Mac& cardMac = p_.link.cardMac(card);
  const bool turbo = p_.table.currentIsTurbo();
  switch (phase) {
    case 1:
      if (!turbo) sendParameterRead(local.parametersReadable ? kSelectorParameters : kSelectorOther);
      p_.layer.sendParametersRequest(card, cardMac, kBroadcastMac);
      if (p_.services.refreshDeviceViews) p_.services.refreshDeviceViews(phase);
      break;
    case 2:
      for (const RemoteDevice& slot : p_.table.network(card).remotes)
        if (slot.present) p_.layer.sendParametersRequest(card, cardMac, slot.mac);
      break;
    case 3:
      queryRates();
      break;
    case 4:
      p_.layer.sendVendorRequest(card, kBroadcastMac, mme::kVendorVersionQuery, nullptr, 0);
      if (!turbo && local.parametersReadable) sendParameterRead(kSelectorParameters);
      break;
    case 5:
      if (!turbo) sendParameterRead(kSelectorOther);
      break;
    default:
      break;
  }
}

bool ScanEngine::sendParameterRead(std::uint8_t selector) {
  const int card = p_.table.currentCard();
  const LocalDevice& local = p_.table.local(card);
  if (!local.present || local.deviceType == kTypeAdapter) return false;
  return p_.layer.sendParameterRead(card, p_.link.cardMac(card), kBroadcastMac, selector);
}

void ScanEngine::queryRates() {
  const int card = p_.table.currentCard();
  const Mac& localMac = p_.table.local(card).deviceMac;
  if (p_.table.currentIsTurbo()) {
    // The reply is taken with the others, by the next tick's pass.
    p_.layer.sendVendorRequest(card, localMac, mme::kVendorStationRates, nullptr, 0);
  } else if (p_.table.currentIsAv()) {
    p_.layer.sendAvRequest(card, localMac, mme::kMsgNetworkInfo);
    mme::AvResult confirmation;
    if (p_.layer.waitForConfirm(mme::kMsgNetworkInfo, confirmation)) {
      takeAvStationList(confirmation);
      takeOtherMakersStations(avStationList(confirmation));
    }
  } else {
    p_.layer.sendNetworkStatsRequest(card, kBroadcastMac);
  }
}

void ScanEngine::takeAvStationList(const mme::AvResult& confirmation) {
  const int card = p_.table.currentCard();
  const Mac localMac = p_.table.local(card).deviceMac;
  for (const AvStation& station : avStationList(confirmation)) {
    if (station.mac == localMac) continue;
    // Listed only: shown, but it is a device of its own only once it answers a request itself.
    RemoteDevice* slot = p_.table.takeListedStation(card, station.mac, p_.identity.stationContext(p_.table, card));
    if (!slot) continue;
    p_.layer.sendAvRequest(card, station.mac, mme::kMsgGetVersion);
    mme::AvResult version;
    if (!p_.layer.waitForConfirm(mme::kMsgGetVersion, version)) {
      p_.table.markUnanswered(card, station.mac);
      continue;
    }
    p_.table.markAnswered(card, station.mac);
    setFixedText(slot->firmwareText, remoteFirmwareText(version.versionText(), avChipName(version.deviceId())));
    updateRate(slot->rates, station.rateByte, 0, 0, RateConversion::Av);
  }
}

// Stations of other makers answer no vendor message: the standard discover
// list is where they show, with what is known of them.
void ScanEngine::takeOtherMakersStations(const std::vector<AvStation>& listed) {
  const int card = p_.table.currentCard();
  const Mac localMac = p_.table.local(card).deviceMac;
  std::array<std::uint8_t, mme::kAvRequestBufferSize> frame{};
  const std::size_t length = mme::encodeDiscoverList(p_.link.cardMac(card), localMac, frame);
  std::vector<mme::DiscoveredStation> heard;
  if (length == 0 || !p_.layer.sendAvFrame(card, std::span(frame.data(), length)) ||
      !p_.layer.waitForDiscoverList(heard))
    return;
  for (const mme::DiscoveredStation& station : heard) {
    const bool inList = std::any_of(listed.begin(), listed.end(), [&](const AvStation& s) { return s.mac == station.mac; });
    if (!station.sameNetwork || station.mac == localMac || inList) continue;
    RemoteDevice* slot = p_.table.takeListedStation(card, station.mac, p_.identity.stationContext(p_.table, card));
    if (!slot) continue;
    slot->remoteType = kRemoteAv;
    setFixedText(slot->firmwareText, "unknown");
  }
}

void ScanEngine::ageRemoteDevices() {
  writeScanLog();
  p_.table.ageRemoteDevices(p_.link.adapterCount());
}

bool ScanEngine::runFullScanStep() {
  p_.table.clearLocalPresence();
  p_.link.openAllCards();
  p_.table.setFamily(false, false);
  p_.identity.startStep();
  p_.detection.clearContested();
  p_.detection.detect(LocalDetection::kProbeAll);
  p_.detection.dropContestedLocalDevices();
  const bool av = p_.table.currentIsAv();
  const bool turbo = p_.table.currentIsTurbo();
  if ((p_.table.anyLocalOfType(kTypeAv) || (p_.detection.turboSeen() && p_.table.anyLocalOfType(kTypeTurbo))) &&
      p_.services.enableUpgradeButton)
    p_.services.enableUpgradeButton(true);
  if (!p_.table.anyLocalPresent()) return endFullStep(false);
  // Another card's device was found: the current card has no device to name a network by.
  if (localPresent()) {
    bool existed = false;
    const int record = NetworkIdentity::findLocalRecord(p_.database, p_.table.currentLocal().deviceMac, existed);
    security::KeyBlock key{};
    // A HomePlug 1.0 device that never gave its parameters leaves the card records as they are.
    if (!readNetworkKey(av, turbo, key)) {
      // No key ever read for this card: its network is not known, whatever
      // the first detection put there.
      if (av && p_.table.network(p_.table.currentCard()).networkKey == decltype(CardNetwork::networkKey){})
        p_.table.setNetworkName(p_.table.currentCard(), kUnknownNetworkName);
      return endFullStep(true);
    }
    // A second device that claimed the card meanwhile: its network is nobody's to name.
    p_.detection.noteSetAsideClaims();
    p_.detection.dropContestedLocalDevices();
    if (localPresent())
      p_.identity.nameNetwork(p_.database, av, record, existed, key, p_.table.network(p_.table.currentCard()));
  }
  p_.identity.copyToCardRecords(p_.table, p_.link, av);
  return endFullStep(p_.table.anyLocalPresent());
}

bool ScanEngine::endFullStep(bool found) {
  p_.detection.endClaims();
  if (!found && p_.services.networkChangeRefresh) p_.services.networkChangeRefresh();
  return found;
}

bool ScanEngine::readNetworkKey(bool av, bool turbo, security::KeyBlock& key) {
  const int card = p_.table.currentCard();
  if (av) {
    // A failed read keeps the key and the name of the last good one.
    const bool read = readLocalNetworkKey(p_.table.local(card).deviceMac, key) == 1 && key != security::KeyBlock{};
    p_.identity.takeAvKeyRead(read, key);
    return read;
  }
  if (turbo) {
    p_.detection.awaitLocalRead(card, mme::kLocalReadNetworkKey);  // the reply gives the key window
  } else {
    if (!p_.detection.parameterImageCaptured()) return false;
    KeyWindow window{};
    std::copy_n(p_.detection.parameterImage().begin() + kImageKeyWindowOffset, window.size(), window.begin());
    p_.identity.setHp1KeyWindow(window);
  }
  key = windowAsKey(p_.identity.hp1KeyWindow());
  return true;
}

int ScanEngine::readLocalNetworkKey(const Mac& address, security::KeyBlock& key) {
  std::vector<std::uint8_t> block;
  // Bounded by its count of requests and its deadline (readWholeModule).
  if (!p_.layer.readWholeModule(p_.table.currentCard(), address, kParameterBlockModule, kKeyReadBufferSize,
                                mme::kConfirmWaitMs, kKeyReadDeadlineMs, block))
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
