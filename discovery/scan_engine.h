// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan engine: the timer's ticks that take the replies and spread the
// requests of a cycle over phases 1 to 5, and the full step at phase 7 that
// ages the remote devices, lists the cards again, detects the local devices
// again and names the network. It drives the other parts of discovery;
// every phase ends in endPhase, where what it learnt is complete.
//
// Not thread-safe: scanTimerTick only tries the DeviceLock and skips the
// tick when somebody else holds it; every other entry point expects its
// caller to hold the lock.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "discovery/card_table.h"
#include "discovery/discovery_services.h"
#include "discovery/local_detection.h"
#include "discovery/network_identification.h"
#include "discovery/reply_actions.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "security/keys.h"
#include "store/database.h"

namespace corvane::discovery {

inline constexpr std::uint16_t kDefaultScanPeriod = 30;
inline constexpr int kFullStepPhase = 7;
inline constexpr char kScanLogFileName[] = "scan.log";
inline constexpr int kScanLogLevel = 20;  // diagnostics level that keeps scan.log

struct ScanParts {
  link::Link& link;
  mme::MessageLayer& layer;
  store::DeviceDatabase& database;
  link::DeviceLock& lock;
  CardTable& table;
  LocalDetection& detection;
  NetworkIdentity& identity;
  ReplyActions& actions;
  const DiscoveryServices& services;
  const ScanSettings& settings;
};

class ScanEngine {
 public:
  explicit ScanEngine(ScanParts parts) : p_(parts) {}
  ~ScanEngine();
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  // The timer is the caller's: it calls tick every timerIntervalMs() while running().
  bool start(std::uint16_t period, int misses, bool autoScan);
  void stop();
  void startScanning();
  void tick();
  void runScanPhase();
  bool runFullScanStep();

  // The HomePlug 1.0 replies of one pass (what waits) or of the whole reply
  // period, taken for the current card.
  bool processReplies();
  bool pumpReplies();

  void takeAvStationList(const mme::AvResult& confirmation);
  void takeOtherMakersStations(const std::vector<AvStation>& listed);
  void ageRemoteDevices();
  // 1, or -1 when the module read failed or the block holds no key (the
  // key is then left as it was).
  int readLocalNetworkKey(const Mac& address, security::KeyBlock& key);
  void writeScanLog();

  // Views.
  bool running() const { return running_; }
  unsigned timerIntervalMs() const { return scanPeriod_ * 10u / 7u; }
  int scanPhase() const { return scanPhase_; }
  const int& phaseStorage() const { return scanPhase_; }
  int tickCount() const { return tickCount_; }
  std::uint16_t scanPeriod() const { return scanPeriod_; }

 private:
  void runPhaseWork(int phase);
  void runFirstCycleAtOnce();
  void queryRates();
  bool sendParameterRead(std::uint8_t selector);
  bool readNetworkKey(bool av, bool turbo, security::KeyBlock& key);
  bool endFullStep(bool found);
  // Where a phase ends: its replies are taken, its tables complete.
  void endPhase(int phase);
  bool localPresent() const { return p_.table.currentLocal().present != 0; }
  bool openScanLog();

  ScanParts p_;
  std::uint16_t scanPeriod_ = kDefaultScanPeriod;
  int tickCount_ = 0;
  int scanPhase_ = 0;
  bool running_ = false;
  bool firstCycleRun_ = false;  // the first start ran its cycle's asking phases at once
  std::FILE* scanLog_ = nullptr;  // open from its first line until the end
};

}  // namespace corvane::discovery
