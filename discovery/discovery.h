// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device discovery and monitoring, as one object over its parts:
//   CardTable        the eight cards' local devices, the current card and
//                    each card's network and remote table (card_table.h);
//   LocalDetection   local-device detection and frame inspection
//                    (local_detection.h);
//   NetworkIdentity  the key and name of the current card's network
//                    (network_identification.h);
//   ReplyActions     what the HomePlug 1.0 replies change (reply_actions.h);
//   ScanEngine       the timer's phases and the full step (scan_engine.h).
// Discovery keeps the interface its callers have always used and hands
// every call to the part that owns it; callers may use the parts directly.
// It acts on what the layers below return (the pump's replies, the frames
// its own waits and the exchanges took); nothing below calls up into it.
// Every request it sends names its card.
//
// Not thread-safe: everything runs under the DeviceLock. scanTimerTick only
// tries the lock and skips the tick when somebody else holds it; every
// other entry point expects its caller to hold the lock.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "discovery/card_table.h"
#include "discovery/discovery_services.h"
#include "discovery/local_detection.h"
#include "discovery/network_identification.h"
#include "discovery/record_new_devices.h"
#include "discovery/remote_records.h"
#include "discovery/remote_table.h"
#include "discovery/reply_actions.h"
#include "discovery/scan_engine.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "security/keys.h"
#include "store/database.h"

namespace corvane::discovery {

class Discovery final {
 public:
  Discovery(link::Link& link, mme::MessageLayer& layer, store::DeviceDatabase& database,
            link::DeviceLock& lock);
  Discovery(const Discovery&) = delete;
  Discovery& operator=(const Discovery&) = delete;

  DiscoveryServices services;
  ScanSettings settings;

  // The parts.
  const CardTable& table() const { return table_; }
  CardTable& table() { return table_; }
  LocalDetection& detection() { return detection_; }
  NetworkIdentity& identity() { return identity_; }
  ScanEngine& engine() { return engine_; }

  // Local detection.
  void clearLocalPresence() { table_.clearLocalPresence(); }
  bool detectAvLocalDevices() { return detection_.detectOnly(LocalDetection::kProbeAv); }
  bool detectTurboLocalDevices() { return detection_.detectOnly(LocalDetection::kProbeTurbo); }
  bool detectHp1LocalDevices() { return detection_.detectOnly(LocalDetection::kProbeHp1); }
  // Whether the frame, received on the card, was in the local form (a
  // local device's own answer).
  bool inspectFrame(int card, const std::uint8_t* frame, std::size_t length) {
    return detection_.inspectFrame(card, frame, length);
  }
  void confirmLocalDevice(int card) { detection_.confirmLocalDevice(card); }
  void captureParameterImage(int card, std::span<const std::uint8_t> frame) {
    detection_.captureParameterImage(card, frame);
  }
  std::string deviceTypeName(int card) const;

  // The current card's remote table.
  RemoteDevice* findRemote(const Mac& mac);
  void noteStationReply(const Mac& address);
  void takeNetworkStats(std::span<const std::uint8_t> frame) { table_.takeNetworkStats(currentCard(), frame); }
  void takeAvStationList(const mme::AvResult& confirmation) { engine_.takeAvStationList(confirmation); }
  void takeOtherMakersStations(const std::vector<AvStation>& listed) { engine_.takeOtherMakersStations(listed); }
  // Stations of the current card named by a station list that have not
  // answered a request of their own: shown, but given no record.
  std::span<const Mac> unansweredStations() const { return table_.unanswered(currentCard()); }
  void ageRemoteDevices() { engine_.ageRemoteDevices(); }

  // The scan engine. The timer is the caller's: it calls scanTimerTick every
  // timerIntervalMs() while running().
  bool startScanEngine(std::uint16_t period, int misses, bool autoScan) { return engine_.start(period, misses, autoScan); }
  void stopScanning() { engine_.stop(); }
  void startScanning() { engine_.startScanning(); }
  void scanTimerTick() { engine_.tick(); }
  void runScanPhase() { engine_.runScanPhase(); }
  bool runFullScanStep() { return engine_.runFullScanStep(); }
  // The two addresses that both answered as the card's local device in the
  // last full step (zeros when only one did): the card then has no local
  // device, and no key goes to either.
  const std::pair<Mac, Mac>& contestedLocal(int card) const { return detectionView().contested(card); }
  // 1, or -1 when the module read failed or the block holds no key (the
  // key is then left as it was).
  int readLocalNetworkKey(const Mac& address, security::KeyBlock& key) { return engine_.readLocalNetworkKey(address, key); }
  void writeScanLog() { engine_.writeScanLog(); }
  bool running() const { return engine_.running(); }
  unsigned timerIntervalMs() const { return engine_.timerIntervalMs(); }
  int scanPhase() const { return engine_.scanPhase(); }
  int tickCount() const { return engine_.tickCount(); }
  std::uint16_t scanPeriod() const { return engine_.scanPeriod(); }
  std::uint8_t missesTillDrop() const { return table_.missesTillDrop(); }
  void setMissesTillDrop(int misses) { table_.setMissesTillDrop(misses); }

  // State.
  int currentCard() const { return table_.currentCard(); }
  std::int32_t& currentCardRef() { return table_.currentCardStorage(); }  // what the database loads and saves
  void setCurrentCard(int card) { table_.setCurrentCard(card); }
  bool currentIsAv() const { return table_.currentIsAv(); }
  bool currentIsTurbo() const { return table_.currentIsTurbo(); }
  void setCurrentIsTurbo(bool turbo) { table_.setCurrentIsTurbo(turbo); }
  LocalDevice& localDevice(int card) { return table_.editLocal(card); }
  const LocalDevice& localDevice(int card) const { return table_.local(card); }
  const LocalTexts& localTexts(int card) const { return table_.localTexts(card); }
  CardNetworks& cards() { return table_.editNetworks(); }
  CardNetwork& currentNetwork() { return table_.editNetworks()[static_cast<std::size_t>(currentCard())]; }
  const std::string& avChipText() const { return detectionView().avChipText(); }
  const std::string& avVersionText() const { return detectionView().avVersionText(); }
  const std::string& turboVersionText() const { return detectionView().turboVersionText(); }
  const std::string& turboVendorText() const { return detectionView().turboVendorText(); }
  const std::string& turboProductText() const { return detectionView().turboProductText(); }
  const std::string& turboFirmwareText() const { return detectionView().turboFirmwareText(); }
  bool turboSeen() const { return detectionView().turboSeen(); }
  ParameterImage& parameterImage() { return detection_.parameterImage(); }
  bool parameterImageCaptured() const { return detectionView().parameterImageCaptured(); }
  const security::KeyBlock& avNetworkKey() const { return identity_.avNetworkKey(); }
  // Whether the last full step read the AV local device's key (avNetworkKey
  // then holds it; otherwise it holds the last one read, or none).
  bool avNetworkKeyRead() const { return identity_.avNetworkKeyRead(); }
  const std::string& avNetworkName() const { return identity_.avNetworkName(); }
  const KeyWindow& hp1KeyWindow() const { return identity_.hp1KeyWindow(); }
  const std::string& hp1NetworkName() const { return identity_.hp1NetworkName(); }
  void recordNetworkOnNextScan() { identity_.recordNetworkOnNextScan(); }
  bool recordNetworkPending() const { return identity_.recordNetworkPending(); }
  int confirmDepth() const { return detectionView().confirmDepth(); }

  // The HomePlug 1.0 replies: one pass of the message layer's pump (what
  // waits) or the whole reply period, each reply acted on for the current
  // card. True when the last frame taken was a reply the layer knows.
  bool processReplies() { return engine_.processReplies(); }
  bool pumpReplies() { return engine_.pumpReplies(); }
  // Acts on the replies of a pass as replies for the card: each frame the
  // pass kept goes through the local-device inspection first.
  void takeReplies(const mme::Hp1Pass& pass, int card) { actions_.take(pass, card); }

  // What the replies give, for the current card.
  Mac localDeviceMac(int card) const;
  void storeLocalFirmwareText(const std::string& text) { detection_.storeLocalFirmwareText(text); }
  void storeHp1KeyWindow(const mme::KeyWindow& window);
  void localVersionReply(const Mac& source, const mme::Hp1VersionTexts& texts) {
    detection_.takeLocalVersion(currentCard(), source, texts);
  }
  void remoteVersionReply(const Mac& source, const mme::Hp1VersionTexts& texts) {
    table_.takeRemoteVersion(currentCard(), source, texts);
  }
  void updateStationRate(const Mac& station, std::uint16_t rawRate) {
    table_.takeStationRate(currentCard(), station, rawRate);
  }
  void refreshMainPage() { actions_.refreshMainPage(); }

 private:
  const LocalDetection& detectionView() const { return detection_; }

  // In this order: the engine is made before the reply actions that read its
  // phase, and only keeps a reference to them.
  CardTable table_;
  LocalDetection detection_;
  NetworkIdentity identity_;
  ScanEngine engine_;
  ReplyActions actions_;
};

}  // namespace corvane::discovery
