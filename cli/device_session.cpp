// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translatable.h"
#include "cli/device_session.h"

#include <algorithm>

#include "discovery/record_new_devices.h"
#include "discovery/remote_table.h"

namespace corvane::cli {

namespace {

constexpr int kMissesTillDrop = 3;         // as the Main page starts the engine
constexpr int kTickLimit = 100000;         // a cycle that never ends is a fault, not a wait
constexpr std::uint8_t kSelectorParameters = 0x00;  // the parameter read of a readable device
constexpr std::uint8_t kSelectorOther = 0x10;       // and of one not known to be readable

std::string databasePath(const CliContext& context, const store::Preferences& preferences) {
  return (context.workdir() / store::databaseFileName(preferences.programTitle)).string();
}

}  // namespace

bool reportContestedCards(CliContext& context, const discovery::Discovery& discovery, const link::Link& link) {
  bool any = false;
  for (int card = 0; card < link.adapterCount() && card < discovery::kLocalDeviceCount; ++card) {
    const auto& [first, rival] = discovery.contestedLocal(card);
    if (first == kZeroMac) continue;
    context.error("two devices answer as the local adapter on " + link.deviceName(card) + ": " + formatMac(first) +
                  " and " + formatMac(rival) + "; none is used and no key is sent until only one answers");
    any = true;
  }
  return any;
}

MessageAnswer CliUserInterface::messageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                                           MessageButtons buttons) {
  (icon == MessageIcon::Information ? out_ : err_) << shownText(text) << "\n";
  // A question is answered by running the command at all.
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

DeviceSession::DeviceSession(CliContext& context)
    : context_(context),
      preferences_(context.loadPreferences()),
      ui_(context.out(), context.err()),
      link_(context.backend(), context.clock()),
      layer_(link_),
      database_(databasePath(context, preferences_), ui_),
      discovery_(link_, layer_, database_, lock_),
      keys_(link_, lock_, layer_, discovery_,
            {[this](bool on) { return autoScan_.setAutoScan(on); },
             security::parameterLogPath(context.workdir().string(), preferences_.programTitle)}),
      workflow_{keys_, database_, ui_, {}} {
  discovery_.settings.diagnosticsLevel = preferences_.diagnosticsLevel;
  discovery_.settings.workingFolder = context.workdir().string();
  database_.detection.openAllCards = [this] { link_.openAllCards(); };
  database_.detection.detectAvLocalDevices = [this] { return discovery_.detectAvLocalDevices(); };
  database_.detection.detectTurboLocalDevices = [this] { return discovery_.detectTurboLocalDevices(); };
  const std::string logPath = security::parameterLogPath(context.workdir().string(), preferences_.programTitle);
  discovery_.services.appendParameterLog = [logPath](int kind, std::span<const std::uint8_t> image) {
    security::appendParameterLog(logPath, kind, image);
  };
  discovery_.services.setAutoScan = [this](bool on) { autoScan_.setAutoScan(on); };
  // The Main page's refresh, database half.
  discovery_.services.refreshDeviceViews = [this](int) {
    discovery::recordNewDevices(database_, discovery_.currentNetwork(), discovery_.unansweredStations());
  };
}

DeviceSession::~DeviceSession() {
  discovery_.stopScanning();
  if (locked_) lock_.unlock();
}

bool DeviceSession::start() {
  lock_.lock();
  locked_ = true;
  if (!context_.openCards(link_)) return false;
  database_.loadDatabase(discovery_.currentCardRef(), discovery_.cards());
  // Presence in the file is from the last run; this run finds its own.
  for (discovery::CardNetwork& card : discovery_.cards()) discovery::clearRemotePresence(card);
  if (!findLocalDevice()) {
    if (!reportContestedCards(context_, discovery_, link_)) context_.error(kNoLocalDeviceText);
    return false;
  }
  readHp1Parameters();
  return true;
}

// A plain HomePlug 1.0 device's parameters come with the scan's first phase,
// and its network is named only once they are known: the GUI's scan has done
// both before the user can act.
void DeviceSession::readHp1Parameters() {
  if (discovery_.currentIsAv() || discovery_.currentIsTurbo() || discovery_.parameterImageCaptured()) return;
  const int card = discovery_.currentCard();
  const bool readable = discovery_.localDevice(card).parametersReadable != 0;
  layer_.sendParameterRead(card, link_.cardMac(card), kBroadcastMac, readable ? kSelectorParameters : kSelectorOther);
  layer_.pumpHp1Replies();
  if (discovery_.parameterImageCaptured()) discovery_.runFullScanStep();
}

// The current card when its device answers, else the first card with one,
// made current as the Main page's card selection makes it.
bool DeviceSession::findLocalDevice() {
  // A workflow acts on the devices it has recorded, not on stations heard in passing.
  discovery_.settings.firstListAtOnce = false;
  if (!discovery_.startScanEngine(static_cast<std::uint16_t>(preferences_.scanPeriod), kMissesTillDrop, true))
    return false;
  if (discovery_.localDevice(discovery_.currentCard()).present) return true;
  for (int card = 0; card < link_.adapterCount(); ++card) {
    if (!discovery_.localDevice(card).present) continue;
    discovery_.setCurrentCard(card);
    discovery_.setCurrentIsTurbo(discovery_.localDevice(card).deviceType == discovery::kTypeTurbo);
    return discovery_.runFullScanStep() && discovery_.localDevice(card).present;
  }
  return false;
}

void DeviceSession::runCycle() {
  discovery_.startScanning();
  // Phase 7 is the full step that ends a cycle.
  for (int tick = 0; tick < kTickLimit; ++tick) {
    const int phase = discovery_.scanPhase();
    discovery_.scanTimerTick();
    if (phase != 0 && discovery_.scanPhase() == 0) break;
    context_.clock().sleepMs(discovery_.timerIntervalMs());
  }
}

void DeviceSession::rescan() { runCycle(); }

bool DeviceSession::saveNetwork() {
  const discovery::CardNetwork& card = discovery_.currentNetwork();
  if (store::DeviceRecord* record = database_.recordAt(database_.findRecordByMac(card.localMac))) {
    discovery::setFixedText(record->recordNetworkName, discovery::fixedText(card.networkName));
    std::copy(card.networkKey.begin(), card.networkKey.end(), record->recordKey.begin());
  }
  return save();
}

bool DeviceSession::save() {
  if (database_.saveDatabase(discovery_.currentCard(), discovery_.cards()) != store::SaveResult::Failed) return true;
  context_.error("the device database " + database_.path() + " could not be written");
  return false;
}

}  // namespace corvane::cli
