// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/translatable.h"
#include "cli/device_session.h"

#include <algorithm>

namespace corvane::cli {

namespace {

constexpr int kTickLimit = 100000;                  // a cycle that never ends is a fault, not a wait
constexpr std::uint8_t kSelectorParameters = 0x00;  // the parameter read of a readable device
constexpr std::uint8_t kSelectorOther = 0x10;       // and of one not known to be readable

// A workflow acts on the devices it has recorded, not on stations heard in
// passing: the engine's first start does not list the stations at once. Had
// it listed them, the full step after a network change would record the
// stations of the network just left, under the new network's name, and
// "--all" would then try them.
app::DeviceStackSetup sessionSetup(const CliContext& context, const store::Preferences& preferences) {
  return {context.workdir().string(), preferences, false};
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
      ui_(context.out(), context.err()),
      preferences_(context.loadPreferences()),
      stack_(context.backend(), context.clock(), ui_, sessionSetup(context, preferences_)),
      workflow_{stack_.keys, stack_.database, ui_, {}} {
  // The Main page's refresh, database half.
  stack_.discovery.services.refreshDeviceViews = [this](int) { stack_.recordSeenDevices(); };
}

bool DeviceSession::start() {
  if (!context_.openCards(stack_.link)) return false;
  stack_.loadDatabase();
  if (!findLocalDevice()) {
    if (!reportContestedCards(context_, stack_.discovery, stack_.link)) context_.error(kNoLocalDeviceText);
    return false;
  }
  readHp1Parameters();
  return true;
}

// A plain HomePlug 1.0 device's parameters come with the scan's first phase,
// and its network is named only once they are known: the GUI's scan has done
// both before the user can act.
void DeviceSession::readHp1Parameters() {
  discovery::Discovery& d = stack_.discovery;
  if (d.currentIsAv() || d.currentIsTurbo() || d.parameterImageCaptured()) return;
  const int card = d.currentCard();
  const bool readable = d.localDevice(card).parametersReadable != 0;
  stack_.layer.sendParameterRead(card, stack_.link.cardMac(card), kBroadcastMac,
                                 readable ? kSelectorParameters : kSelectorOther);
  d.pumpReplies();
  if (d.parameterImageCaptured()) d.runFullScanStep();
}

// The current card when its device answers, else the first card with one,
// made current as the Main page's card selection makes it.
bool DeviceSession::findLocalDevice() {
  discovery::Discovery& d = stack_.discovery;
  if (!stack_.startScanEngine(true)) return false;
  if (d.localDevice(d.currentCard()).present) return true;
  const int card = stack_.firstCardWithLocalDevice();
  if (card < 0) return false;
  stack_.selectCard(card);
  return d.runFullScanStep() && d.localDevice(card).present;
}

void DeviceSession::runCycle() {
  discovery::Discovery& d = stack_.discovery;
  d.startScanning();
  // Phase 7 is the full step that ends a cycle.
  for (int tick = 0; tick < kTickLimit; ++tick) {
    const int phase = d.scanPhase();
    d.scanTimerTick();
    if (phase != 0 && d.scanPhase() == 0) break;
    context_.clock().sleepMs(d.timerIntervalMs());
  }
}

void DeviceSession::rescan() { runCycle(); }

bool DeviceSession::saveNetwork() {
  const discovery::CardNetwork& card = stack_.discovery.currentNetwork();
  store::DeviceDatabase& database = stack_.database;
  if (store::DeviceRecord* record = database.recordAt(database.findRecordByMac(card.localMac))) {
    discovery::setFixedText(record->recordNetworkName, discovery::fixedText(card.networkName));
    std::copy(card.networkKey.begin(), card.networkKey.end(), record->recordKey.begin());
  }
  return save();
}

bool DeviceSession::save() {
  if (stack_.saveDatabase() != store::SaveResult::Failed) return true;
  context_.error("the device database " + stack_.database.path() + " could not be written");
  return false;
}

}  // namespace corvane::cli
