// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/privacy.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/translatable.h"
#include "security/password_rules.h"
#include "security/user_command.h"

namespace corvane::security {

namespace {

void refuseNetworkNameCharacters(UserInterface& ui) {
  ui.messageBox(kNetworkNameCharactersText, kInvalidEntryCaption, MessageIcon::Error);
}

// Printable ASCII, up to the first NUL as the length check counts.
bool plainAscii(std::string_view text) {
  // An empty text passes here and is left to the length check. Bytes of 0x80 and above fail
  // whether char is signed or not: as negative values they are below 0x20, otherwise above 0x7E.
  // 0x7F is refused too, although validatePassword allows it.
  text = text.substr(0, text.find('\0'));
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool saveDatabase(store::DeviceDatabase& database, discovery::Discovery& discovery) {
  return database.saveDatabase(discovery.currentCard(), discovery.cards()) != store::SaveResult::Failed;
}

std::string deviceLabel(const DeviceKeyJob& job) {
  const std::string mac = formatMac(job.mac);
  return job.name.empty() ? mac : job.name + " (" + mac + ")";
}

std::string listedOrNone(const std::vector<std::string>& devices) {
  std::string text;
  for (const std::string& device : devices) text += (text.empty() ? "" : ", ") + device;
  return text.empty() ? "-" : text;
}

std::string macLabels(const std::vector<DeviceKeyJob>& jobs, const std::vector<Mac>& macs) {
  std::vector<std::string> labels;
  for (const Mac& mac : macs) {
    const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const DeviceKeyJob& j) { return j.mac == mac; });
    labels.push_back(job == jobs.end() ? formatMac(mac) : deviceLabel(*job));
  }
  return listedOrNone(labels);
}

void reportAllDevices(UserInterface& ui, const AllDevicesOutcome& outcome, const std::vector<DeviceKeyJob>& jobs) {
  if (outcome.cancelled) {
    ui.messageBox(composedText(kSetAllDevicesCancelledText, {macLabels(jobs, outcome.joined),
                                                             listedOrNone(outcome.notAdded),
                                                             listedOrNone(outcome.notTried)}),
                  kAttentionCaption, MessageIcon::Warning);
  } else if (outcome.succeeded == outcome.records) {
    ui.messageBox(kAllDevicesAddedText, kInformationCaption, MessageIcon::Information);
  } else if (outcome.succeeded > 0) {
    ui.messageBox(someDevicesFailedText(outcome.notAdded), kAttentionCaption, MessageIcon::Warning);
  }
  // None joined: nothing is shown.
}

bool listed(const std::vector<Mac>& stations, const Mac& mac) {
  return std::find(stations.begin(), stations.end(), mac) != stations.end();
}

// The devices whose key set was confirmed. An AV local device confirms the
// key it relayed whether or not the device took it: those count once the
// network information lists them.
void countJoined(KeySetting& keys, const std::vector<const DeviceKeyJob*>& confirmed, AllDevicesOutcome& outcome) {
  // The list stays empty for the other families, where a confirmed key is enough to count. For
  // HomePlug AV the wait's condition is that all confirmed devices are listed, but each is then
  // judged alone, so one missing device does not spoil the rest.
  std::vector<Mac> stations;
  if (keys.family() == Family::Av && !confirmed.empty())
    stations = keys.awaitAvStations([&](const std::vector<Mac>& now) {
      return std::all_of(confirmed.begin(), confirmed.end(), [&](const DeviceKeyJob* job) { return listed(now, job->mac); });
    });
  for (const DeviceKeyJob* job : confirmed) {
    if (keys.family() == Family::Av && !listed(stations, job->mac)) {
      outcome.notAdded.push_back(deviceLabel(*job));
      continue;
    }
    ++outcome.succeeded;
    outcome.joined.push_back(job->mac);
  }
}

}  // namespace

std::string localNetworkSetText(const std::string& name) {
  return composedText(kLocalNetworkSetText, {name});
}

std::string someDevicesFailedText(const std::vector<std::string>& notAdded) {
  std::string lines;
  for (const std::string& device : notAdded) lines += (lines.empty() ? "" : "\n") + device;
  return composedText(kSomeDevicesFailedText, {lines});
}

bool checkNetworkNameEntry(UserInterface& ui, const std::string& name) {
  // The characters first: "Café" is too long only because é takes two bytes.
  if (!plainAscii(name)) {
    refuseNetworkNameCharacters(ui);
    return false;
  }
  if (!checkNetworkNameLength(ui, name)) return false;
  // c_str() ends at the first NUL, so this check sees the same bytes as the two above.
  if (validatePassword(name.c_str())) return true;
  refuseNetworkNameCharacters(ui);
  return false;
}

// Changes only the card's record in memory; no device is contacted. networkKey must have room for
// all 16 bytes.
void storeCardNetworkName(discovery::Discovery& discovery, const std::string& name) {
  discovery.recordNetworkOnNextScan();
  discovery::CardNetwork& card = discovery.currentNetwork();
  const KeyBlock key = deriveNetworkMembershipKey(name);
  std::copy(key.begin(), key.end(), card.networkKey.begin());
  discovery::setFixedText(card.networkName, name);
}

bool setLocalDeviceOnly(UserInterface& ui, KeySetting& keys, store::DeviceDatabase& database,
                        const std::string& name, app::OperationControl* control) {
  BusyCursor busy(ui);
  bool confirmed = false;
  {
    std::unique_lock hold(keys.deviceLock());
    tellStep(control, kSettingLocalStep);
    confirmed = keys.setLocalNetworkKey(deriveNetworkKey(name, keys.family())) != kKeyNotConfirmed;
    if (confirmed) saveDatabase(database, keys.discovery());
  }
  if (confirmed)
    ui.messageBox(localNetworkSetText(name), kInformationCaption, MessageIcon::Information);
  else
    ui.messageBox(kUnableToCompleteText, kProblemCaption, MessageIcon::Error);
  return confirmed;
}

std::vector<DeviceKeyJob> collectDeviceJobs(const store::DeviceDatabase& database) {
  std::vector<DeviceKeyJob> jobs;
  // record() counts from 0, unlike recordAt(), whose indexes start at 1.
  for (int i = 0; i < database.recordCount(); ++i) {
    const store::DeviceRecord& record = database.record(i);
    DeviceKeyJob job;
    job.name = std::string(discovery::fixedText(record.recordName));
    // Jobs own copies of their texts, so a worker thread can use them without touching the
    // database. Longer passwords are cut to kJobPasswordLength.
    job.password = std::string(discovery::fixedText(record.devicePassword)).substr(0, kJobPasswordLength);
    job.mac = record.recordMac;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

AllDevicesOutcome setAllDevices(UserInterface& ui, KeySetting& keys, std::vector<DeviceKeyJob> jobs,
                                const std::string& name,
                                const std::function<void(const AllDevicesOutcome&)>& joinedDevices,
                                app::OperationControl* control) {
  BusyCursor busy(ui);
  AllDevicesOutcome outcome;
  if (!validatePassword(name.c_str())) {
    refuseNetworkNameCharacters(ui);
    return outcome;
  }
  {
    // One operation: no scan step or user command comes between the devices.
    std::unique_lock hold(keys.deviceLock());
    if (!keys.localParametersKnown()) {
      hold.unlock();
      ui.messageBox(kUnableToCompleteText, kProblemCaption, MessageIcon::Error);
      return outcome;
    }
    outcome.started = true;
    outcome.records = static_cast<int>(jobs.size());
    const Mac local = keys.localDeviceMac();
    const std::string remotes = std::to_string(std::count_if(
        jobs.begin(), jobs.end(), [&](const DeviceKeyJob& job) { return job.mac != local; }));
    int remote = 0;
    std::vector<const DeviceKeyJob*> confirmed;
    for (DeviceKeyJob& job : jobs) {
      if (keys.halted()) break;
      if (job.mac == local) {
        ++outcome.succeeded;
        continue;
      }
      // Between two devices: the ones done are on the new network, the rest untouched.
      if (remote > 0 && cancelRequested(control)) outcome.cancelled = true;
      if (outcome.cancelled) {
        outcome.notTried.push_back(deviceLabel(job));
        continue;
      }
      tellStep(control, composedText(kSettingDeviceStep, {deviceLabel(job), std::to_string(++remote), remotes}));
      if (!job.password.empty() && keys.joinDeviceToNetwork(job, name, false)) {
        // A record without a password has no access key to send the key under.
        confirmed.push_back(&job);
      } else {
        outcome.notAdded.push_back(deviceLabel(job));
      }
    }
    // The local device takes the key of the card's network name: the new name.
    tellStep(control, kSettingLocalStep);
    keys.restoreLocalNetwork();
    if (!confirmed.empty()) tellStep(control, kAwaitingDevicesStep);
    countJoined(keys, confirmed, outcome);
  }
  if (joinedDevices) joinedDevices(outcome);
  if (!keys.halted()) reportAllDevices(ui, outcome, jobs);
  return outcome;
}

void recordJoinedDevices(store::DeviceDatabase& database, const AllDevicesOutcome& outcome,
                         const std::string& name) {
  // A device whose record is no longer found is skipped. Nothing is saved to disk here.
  for (const Mac& mac : outcome.joined)
    if (store::DeviceRecord* record = database.recordAt(database.findRecordByMac(mac)))
      discovery::setFixedText(record->recordNetworkName, name);
}

}  // namespace corvane::security
