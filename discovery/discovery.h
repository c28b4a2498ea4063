// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device discovery and monitoring: the local device of every card, the
// remote device tables, the naming of the network and the periodic scan.
// It acts on what the layers below return: the HomePlug 1.0 replies the
// message layer's pump read, and the frames its own waits and the exchanges
// took; nothing below calls up into it. Every request it sends names its card.
//
// Not thread-safe: everything runs under the DeviceLock. scanTimerTick only
// tries the lock and skips the tick when somebody else holds it; every
// other entry point expects its caller to hold the lock.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>
#include <utility>

#include "discovery/local_device.h"
#include "discovery/network_identification.h"
#include "discovery/record_new_devices.h"
#include "discovery/remote_records.h"
#include "discovery/remote_table.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/hp1_replies.h"
#include "mme/message_layer.h"
#include "security/keys.h"
#include "store/database.h"

namespace corvane::discovery {

inline constexpr std::size_t kParameterImageSize = 50;
using ParameterImage = std::array<std::uint8_t, kParameterImageSize>;

// Confirmations started from inside a running confirmation's waits go at
// most this deep, so a flood of statistics replies cannot grow the stack.
inline constexpr int kMaxConfirmNesting = 2;

inline constexpr std::uint16_t kDefaultScanPeriod = 30;
inline constexpr int kFullStepPhase = 7;
inline constexpr char kScanLogFileName[] = "scan.log";
inline constexpr int kScanLogLevel = 20;  // diagnostics level that keeps scan.log

// What the layers above supply. Every unset handler does nothing; an unset
// tickMayRun lets every tick run.
struct DiscoveryServices {
  // The Main page's refresh, with the scan phase it comes from.
  std::function<void(int phase)> refreshDeviceViews;
  std::function<void()> networkChangeRefresh;
  // The firmware upgrade button: enabled when an AV or Turbo local device is found.
  std::function<void(bool enabled)> enableUpgradeButton;
  // The parameter log: kind 1 for a second copy, 0 otherwise.
  std::function<void(int kind, std::span<const std::uint8_t> image)> appendParameterLog;
  // The automatic-scanning switch.
  std::function<bool()> tickMayRun;
  std::function<void()> clearForceScan;
  std::function<void(bool on)> setAutoScan;
  // The scan timer started (with its interval) or stopped.
  std::function<void(bool running, unsigned intervalMs)> timerChanged;
};

struct ScanSettings {
  int diagnosticsLevel = 0;
  std::string workingFolder;  // where scan.log goes
  // The first start asks for the stations and their rates at once instead of on the timer's ticks.
  bool firstListAtOnce = true;
};

// What the last detection learnt of each card's local device, for display.
struct LocalTexts {
  std::string chip;      // AV chip name
  std::string firmware;  // AV version text or Turbo firmware text
};

class Discovery final {
 public:
  Discovery(link::Link& link, mme::MessageLayer& layer, store::DeviceDatabase& database,
            link::DeviceLock& lock);
  ~Discovery();
  Discovery(const Discovery&) = delete;
  Discovery& operator=(const Discovery&) = delete;

  DiscoveryServices services;
  ScanSettings settings;

  // Local detection.
  void clearLocalPresence();
  bool detectAvLocalDevices();
  bool detectTurboLocalDevices();
  bool detectHp1LocalDevices();
  // Whether the frame, received on the card, was in the local form (a
  // local device's own answer).
  bool inspectFrame(int card, const std::uint8_t* frame, std::size_t length);
  void confirmLocalDevice(int card);
  void captureParameterImage(int card, std::span<const std::uint8_t> frame);
  std::string deviceTypeName(int card) const;

  // The current card's remote table.
  RemoteDevice* findRemote(const Mac& mac);
  void noteStationReply(const Mac& address);
  void takeNetworkStats(std::span<const std::uint8_t> frame);
  void takeAvStationList(const mme::AvResult& confirmation);
  void takeOtherMakersStations(const std::vector<AvStation>& listed);
  // Stations of the current card named by a station list that have not
  // answered a request of their own: shown, but given no record.
  std::span<const Mac> unansweredStations() const;
  void ageRemoteDevices();

  // The scan engine. The timer is the caller's: it calls scanTimerTick every
  // timerIntervalMs() while running().
  bool startScanEngine(std::uint16_t period, int misses, bool autoScan);
  void stopScanning();
  void startScanning();
  void scanTimerTick();
  void runScanPhase();
  bool runFullScanStep();
  // The two addresses that both answered as the card's local device in the
  // last full step (zeros when only one did): the card then has no local
  // device, and no key goes to either.
  const std::pair<Mac, Mac>& contestedLocal(int card) const { return contested_[static_cast<std::size_t>(card)]; }
  // 1, or -1 when the module read failed or the block holds no key (the
  // key is then left as it was).
  int readLocalNetworkKey(const Mac& address, security::KeyBlock& key);
  void writeScanLog();
  bool running() const { return running_; }
  unsigned timerIntervalMs() const { return scanPeriod_ * 10u / 7u; }
  int scanPhase() const { return scanPhase_; }
  int tickCount() const { return tickCount_; }
  std::uint16_t scanPeriod() const { return scanPeriod_; }
  std::uint8_t missesTillDrop() const { return missesTillDrop_; }
  void setMissesTillDrop(int misses);

  // State.
  int currentCard() const { return currentCard_; }
  std::int32_t& currentCardRef() { return currentCard_; }  // what the database loads and saves
  void setCurrentCard(int card);
  bool currentIsAv() const { return currentIsAv_; }
  bool currentIsTurbo() const { return currentIsTurbo_; }
  void setCurrentIsTurbo(bool turbo) { currentIsTurbo_ = turbo; }
  LocalDevice& localDevice(int card) { return local_[static_cast<std::size_t>(card)]; }
  const LocalDevice& localDevice(int card) const { return local_[static_cast<std::size_t>(card)]; }
  const LocalTexts& localTexts(int card) const { return localTexts_[static_cast<std::size_t>(card)]; }
  CardNetworks& cards() { return cards_; }
  CardNetwork& currentNetwork() { return cards_[static_cast<std::size_t>(currentCard_)]; }
  const std::string& avChipText() const { return avChipText_; }
  const std::string& avVersionText() const { return avVersionText_; }
  const std::string& turboVersionText() const { return turboVersionText_; }
  const std::string& turboVendorText() const { return turboVendorText_; }
  const std::string& turboProductText() const { return turboProductText_; }
  const std::string& turboFirmwareText() const { return turboFirmwareText_; }
  bool turboSeen() const { return turboSeen_; }
  ParameterImage& parameterImage() { return parameterImage_; }
  bool parameterImageCaptured() const { return parameterImageCaptured_; }
  const security::KeyBlock& avNetworkKey() const { return avNetworkKey_; }
  // Whether the last full step read the AV local device's key (avNetworkKey
  // then holds it; otherwise it holds the last one read, or none).
  bool avNetworkKeyRead() const { return avNetworkKeyRead_; }
  const std::string& avNetworkName() const { return avNetworkName_; }
  const KeyWindow& hp1KeyWindow() const { return hp1KeyWindow_; }
  const std::string& hp1NetworkName() const { return hp1NetworkName_; }
  void recordNetworkOnNextScan() { recordNetworkOnNextScan_ = true; }
  bool recordNetworkPending() const { return recordNetworkOnNextScan_; }
  int confirmDepth() const { return confirmDepth_; }

  // The HomePlug 1.0 replies: one pass of the message layer's pump (what
  // waits) or the whole reply period, each reply acted on for the current
  // card. True when the last frame taken was a reply the layer knows.
  bool processReplies();
  bool pumpReplies();
  // Acts on the replies of a pass as replies for the card: each frame the
  // pass kept goes through the local-device inspection first.
  void takeReplies(const mme::Hp1Pass& pass, int card);

  // What the replies give.
  Mac localDeviceMac(int card) const;
  void storeLocalFirmwareText(const std::string& text);
  void storeHp1KeyWindow(const mme::KeyWindow& window);
  void localVersionReply(const Mac& source, const mme::Hp1VersionTexts& texts);
  void remoteVersionReply(const Mac& source, const mme::Hp1VersionTexts& texts);
  void updateStationRate(const Mac& station, std::uint16_t rawRate);
  void refreshMainPage();

 private:
  void markAnswered(int card, const Mac& station);
  CardNetwork& network(int card) { return cards_[static_cast<std::size_t>(card)]; }
  StationContext stationContext(int card) const;
  void takeLocalVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts);
  void takeRemoteVersion(int card, const Mac& source, const mme::Hp1VersionTexts& texts);
  void takeStationRate(int card, const Mac& station, std::uint16_t rawRate);
  void takeStationReply(int card, const Mac& address);
  void takeNetworkStats(int card, std::span<const std::uint8_t> frame);
  void markUnanswered(const Mac& station);

  // What one card's probe heard of the HomePlug 1.0 families.
  struct CardProbe {
    bool asked = false;
    bool turbo = false;  // a local version reply came
    Mac turboSource{};
    mme::Hp1VersionTexts turboTexts;
    bool hp1 = false;  // a local statistics reply, or a reply in the local form
    Mac hp1Source{};
    std::int32_t hp1Kind = 0;
    // Nothing more is to come for this card.
    bool settled(unsigned families) const;
  };
  // The stations that answered this detection's version requests to the
  // local-device alias on one card.
  struct LocalClaim {
    Mac first{};  // the first to answer: the local device
    Mac rival{};  // another address that answered too
    bool identified = false;
    mme::AvResult identity;  // the first's answer to the identifying request
  };
  static constexpr unsigned kProbeAv = 1;
  static constexpr unsigned kProbeTurbo = 2;
  static constexpr unsigned kProbeHp1 = 4;
  static constexpr unsigned kProbeAll = kProbeAv | kProbeTurbo | kProbeHp1;
  static constexpr std::int32_t kKindUnknown = -1;  // a local-form reply that is no statistics reply

  bool detectOnly(unsigned families);
  bool endFullStep(bool found);
  bool anyLocalPresent() const;
  void dropContestedLocalDevices();
  bool detectLocalDevices(unsigned families);
  void collectProbeAnswers(std::uint64_t deadlineMs, const std::function<bool()>& done);
  void classifyProbeAnswer(int card, std::span<const std::uint8_t> frame);
  void noteLocalClaim(int card, std::span<const std::uint8_t> frame);
  bool identifyAvDevices();
  void identifyAvDevice(int card, const mme::AvResult& confirmation);
  bool takeTurboDevice(int card);
  bool takeHp1Device(int card);
  bool awaitLocalRead(int card, std::uint8_t what);
  bool awaitLocalFormReply(int card, unsigned milliseconds);
  void noteSetAsideClaims();
  void takeReply(const mme::Hp1Reply& reply, int card);
  // The card's local device is HomePlug AV: the HomePlug 1.0 replies then carry nothing for it.
  bool avCard(int card) const;
  bool turboCard(int card) const;
  bool sendParameterRead(std::uint8_t selector);
  void runPhaseWork(int phase);
  void runFirstCycleAtOnce();
  void queryRates();
  int findLocalRecord(bool& existed);
  bool readNetworkKey(bool av, bool turbo, security::KeyBlock& key);
  void nameNetwork(bool av, int recordIndex, bool existed, const security::KeyBlock& key);
  void copyToCardRecords(bool av);
  StationContext stationContext() const;
  bool openScanLog();
  bool localPresent() const { return local_[static_cast<std::size_t>(currentCard_)].present != 0; }

  link::Link& link_;
  mme::MessageLayer& layer_;
  store::DeviceDatabase& database_;
  link::DeviceLock& lock_;

  // Local devices and the current card.
  std::array<LocalDevice, kLocalDeviceCount> local_{};
  std::array<std::vector<Mac>, kLocalDeviceCount> unanswered_{};  // per card, see unansweredStations()
  std::array<LocalTexts, kLocalDeviceCount> localTexts_{};
  std::int32_t currentCard_ = 0;
  bool currentIsAv_ = false;
  bool currentIsTurbo_ = false;
  std::string avChipText_;     // a name of avChipName
  std::string avVersionText_;  // at most 64 characters
  std::string turboVersionText_;
  std::string turboVendorText_;
  std::string turboProductText_;
  std::string turboFirmwareText_;  // at most 64 characters
  bool turboSeen_ = false;
  ParameterImage parameterImage_{};
  bool parameterImageCaptured_ = false;
  int confirmDepth_ = 0;
  std::array<CardProbe, kLocalDeviceCount> probes_{};
  std::array<LocalClaim, kLocalDeviceCount> claims_{};
  bool probing_ = false;               // a detection collects its answers
  bool observingLocalClaims_ = false;  // from a detection's requests to the end of its full step
  bool localReadStored_ = false;       // the local read reply awaited came
  std::array<std::pair<Mac, Mac>, kLocalDeviceCount> contested_{};

  // Remote tables, shared with the database file.
  CardNetworks cards_{};
  std::uint8_t missesTillDrop_ = kDefaultMissesTillDrop;

  // Network identification of the current card's local device.
  security::KeyBlock avNetworkKey_{};
  bool avNetworkKeyRead_ = false;
  std::string avNetworkName_;  // at most 39 characters
  KeyWindow hp1KeyWindow_{};
  std::string hp1NetworkName_;  // at most 45 characters
  bool recordNetworkOnNextScan_ = false;

  // Scan cycle.
  std::uint16_t scanPeriod_ = kDefaultScanPeriod;
  int tickCount_ = 0;
  int scanPhase_ = 0;
  bool running_ = false;
  bool firstCycleRun_ = false;  // the first start ran its cycle's asking phases at once
  std::FILE* scanLog_ = nullptr;  // open from its first line until the end
};

}  // namespace corvane::discovery
