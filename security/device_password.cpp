// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/device_password.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/translatable.h"
#include "security/password_rules.h"

namespace corvane::security {

namespace {

// Tests device passwords by joining the device to a network with them, and keeps the results in
// the device database. verifyOrAddDevice is the centre: under the device lock it picks a path by
// device family and by whether a MAC was given, then reports the outcome in a box.
// storeDevicePassword and addDevice build on it and save the database afterwards. A DeviceKeyJob
// carries the password and MAC through the steps, and its password is overwritten with the form
// being tried.
constexpr std::string_view kProgressTexts[] = {CORVANE_TEXT("Please be patient, this may take some time."), CORVANE_TEXT("Working..."),
                                               CORVANE_TEXT("Proceeding.."), CORVANE_TEXT("Completing...")};

std::string upperCase(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values other than
  // EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The typed form, then upper case, then upper case with dashes; each only
// once and only when it differs from what came before.
std::vector<std::string> passwordForms(const std::string& typed) {
  // "abcdefgh" gives three forms: itself, "ABCDEFGH" and "ABCD-EFGH". A text already in upper case
  // with its dashes gives just one, which saves needless joins.
  std::vector<std::string> forms{typed};
  std::string upper = upperCase(typed);
  std::string dashed = upper;
  insertPasswordDashes(dashed);
  for (std::string* form : {&upper, &dashed})
    if (std::find(forms.begin(), forms.end(), *form) == forms.end()) forms.push_back(std::move(*form));
  return forms;
}

bool saveDatabase(PasswordWorkflow& flow) {
  discovery::Discovery& discovery = flow.keys.discovery();
  return flow.database.saveDatabase(discovery.currentCard(), discovery.cards()) != store::SaveResult::Failed;
}

// The password test on a throw-away network; the form that worked, or empty.
std::string findWorkingForm(PasswordWorkflow& flow, DeviceKeyJob& job, bool add) {
  for (const std::string& form : passwordForms(job.password)) {
    // After a failure the job still holds the last form tried, so callers must go by the return
    // value and not by job.password.
    job.password = form;
    if (flow.keys.joinDeviceToNetwork(job, std::nullopt, add)) return form;
    flow.progress.showProgressStep(true);
  }
  return {};
}

// A full database gives the device no record; it is on the network all the same.
void recordVerifiedDevice(PasswordWorkflow& flow, const DeviceKeyJob& job, const std::string* name) {
  store::DeviceDatabase& database = flow.database;
  // Record indexes count from 1 here and 0 means no record. Searching by MAC first keeps a device
  // that is tested again from getting a second record.
  int index = database.findRecordByMac(job.mac);
  if (index == 0) {
    store::DeviceRecord fresh;
    fresh.recordMac = job.mac;
    index = database.appendRecord(fresh);
  }
  store::DeviceRecord* record = database.recordAt(index);
  if (!record) return;
  // Without a name, as when a known device's password is verified, the record keeps the name it
  // has.
  if (name) discovery::setFixedText(record->recordName, std::string_view(*name).substr(0, kDeviceNameEntryLength));
  discovery::setFixedText(record->devicePassword, job.password);
  discovery::setFixedText(record->recordNetworkName, flow.keys.currentNetworkName());
  record->verifiedFlag = 1;
}

// HomePlug 1.0 and Turbo: test the forms, then put the device on the current network.
bool verifyHp1Device(PasswordWorkflow& flow, DeviceKeyJob& job, const std::string* name, bool add) {
  KeySetting& keys = flow.keys;
  const std::string worked = findWorkingForm(flow, job, add);
  bool joined = false;
  if (!worked.empty()) {
    flow.progress.showProgressStep(true);
    job.password = worked;
    // The second join uses the form just proven and the current network. It passes false for add
    // even when adding, because the first join has already found the device.
    joined = keys.joinDeviceToNetwork(job, keys.currentNetworkName(), false);
    if (joined) recordVerifiedDevice(flow, job, name);
  }
  flow.progress.showProgressStep(true);
  // Runs after success and failure alike, because the test took place on a throw-away network.
  keys.restoreLocalNetwork();
  return joined;
}

enum class Outcome { Done, Failed, NoNewDevice };

// The one station listed now and not before; none when no station, or more
// than one, joined meanwhile.
std::optional<Mac> newStation(const std::vector<Mac>& before, const std::vector<Mac>& now) {
  std::optional<Mac> found;
  for (const Mac& station : now) {
    if (std::find(before.begin(), before.end(), station) != before.end()) continue;
    // With {A} before and {A, B, C} now, B is found first and C then makes the answer none, since
    // nothing tells which of the two took the password. A new station listed twice gives none as
    // well.
    if (found) return std::nullopt;
    found = station;
  }
  return found;
}

// HomePlug AV: the local device confirms a key relayed under the password's
// access key whether or not a station took it, so the added device is the
// station its network information lists afterwards and did not list before.
Outcome addAvDevice(PasswordWorkflow& flow, const std::string* name, DeviceKeyJob& job) {
  KeySetting& keys = flow.keys;
  // The list has to be read before the key goes out; otherwise the new station could already be in
  // it and would never count as new.
  const std::optional<std::vector<Mac>> before = keys.readAvStations();
  if (!before || !keys.joinDeviceToNetwork(job, keys.currentNetworkName(), true)) return Outcome::Failed;
  std::optional<Mac> joined;
  // The callback leaves its latest finding in joined, and that is what the next line judges, not
  // the return value of the wait. If two new stations show up in the last list, joined is empty
  // again.
  keys.awaitAvStations([&](const std::vector<Mac>& now) { return (joined = newStation(*before, now)).has_value(); });
  if (!joined) return Outcome::NoNewDevice;
  // Must come before the record is written, because the record is looked up by this MAC.
  job.mac = *joined;
  recordVerifiedDevice(flow, job, name);
  return Outcome::Done;
}

void reportVerification(UserInterface& ui, bool add, Outcome outcome) {
  if (outcome == Outcome::Done)
    ui.messageBox(add ? kDeviceAddedText : kPasswordVerifiedText, kInformationCaption, MessageIcon::Information);
  else if (outcome == Outcome::NoNewDevice)
    ui.messageBox(kNoNewDeviceText, kAttentionCaption, MessageIcon::Warning);
  else
    ui.messageBox(add ? kAddFailedText : kInvalidDevicePasswordText, kAttentionCaption, MessageIcon::Warning);
}

}  // namespace

std::string_view devicePictureFile(const discovery::CardNetwork& card) {
  for (const discovery::RemoteDevice& slot : card.remotes) {
    // Empty slots and slots of unknown type are passed over. The first known type decides, even if
    // an AV device follows in a later slot.
    if (slot.mac == kZeroMac || slot.remoteType == 0) continue;
    if (slot.remoteType == discovery::kRemoteAv) return kAvDevicePicture;
    if (slot.remoteType == discovery::kRemoteTurbo) return kTurboDevicePicture;
    break;
  }
  return kPlainDevicePicture;
}

void insertPasswordDashes(std::string& text) {
  // The positions count in the text as already dashed, so they must be worked through in ascending
  // order: "ABCDEFGHIJKL" becomes "ABCD-EFGHIJKL", then "ABCD-EFGH-IJKL". At 14 the text has ended
  // and no dash is added.
  for (const std::size_t position : kDashPositions)
    if (position < text.size() && text[position] != '-') text.insert(position, 1, '-');
  // Inserted dashes can push a long entry over the limit; the surplus is cut from the end.
  if (text.size() > kMaxPasswordLength) text.resize(kMaxPasswordLength);
}

std::string withoutPasswordMarkers(std::string text) {
  // The order is fixed: "CHECK Not abc" becomes "abc", but "Not CHECK abc" keeps its "CHECK ".
  if (text.starts_with(kCheckMarker)) text.erase(0, std::string_view(kCheckMarker).size());
  if (text.starts_with(kNotMarker)) text.erase(0, std::string_view(kNotMarker).size());
  return text;
}

std::string_view ProgressSteps::text(int step) {
  const std::size_t last = std::size(kProgressTexts) - 1;
  // Steps below 0 show the first text and steps past the end stay on the last, so the counter may
  // run on through any number of retries.
  return kProgressTexts[std::min(static_cast<std::size_t>(std::max(step, 0)), last)];
}

void ProgressSteps::showProgressStep(bool advance) {
  // The step counts even while no target is set, so a target set later picks up at the right text.
  step_ = advance ? step_ + 1 : 0;
  if (target_) target_(text(step_));
}

bool verifyOrAddDevice(PasswordWorkflow& flow, const std::string* name, std::string& password, const Mac* mac) {
  BusyCursor busy(flow.ui);
  const bool add = mac == nullptr;
  DeviceKeyJob job;
  job.password = password;
  if (mac) job.mac = *mac;
  Outcome outcome = Outcome::Failed;
  {
    // The inner scope drops this hold before the message box opens, so the box does not keep other
    // users of the lock waiting. A hold that the caller has taken stays in force.
    std::unique_lock hold(flow.keys.deviceLock());
    KeySetting& keys = flow.keys;
    if (keys.family() != Family::Av)
      outcome = verifyHp1Device(flow, job, name, add) ? Outcome::Done : Outcome::Failed;
    else if (add)
      outcome = addAvDevice(flow, name, job);
    else if (keys.joinDeviceToNetwork(job, keys.currentNetworkName(), false))
      outcome = Outcome::Done;
  }
  const bool success = outcome == Outcome::Done;
  // The caller's password changes only on success; after a failure it is still as typed, although
  // the job went through other forms.
  if (success) password = job.password;
  reportVerification(flow.ui, add, outcome);
  return success;
}

int checkDevicePassword(PasswordWorkflow& flow, DeviceKeyJob& job) {
  bool detected = false;
  {
    std::unique_lock hold(flow.keys.deviceLock());
    for (unsigned attempt = 0; attempt < kDetectAttempts && !detected; ++attempt) {
      // Each attempt probes with a fresh copy, so job.mac stays the address asked for whatever the
      // probe writes to its argument.
      Mac address = job.mac;
      detected = flow.keys.probeDevicePresence(address, false) != 0;
    }
  }
  if (!detected) {
    flow.ui.messageBox(kDeviceNotDetectedText, kAttentionCaption, MessageIcon::Warning);
    return -1;
  }
  // The device lock was released after the probing and is taken anew inside this call.
  return verifyOrAddDevice(flow, nullptr, job.password, &job.mac) ? 1 : 0;
}

int storeDevicePassword(PasswordWorkflow& flow, int recordIndex, const std::string& typed) {
  store::DeviceRecord* record = flow.database.recordAt(recordIndex);
  if (!record) return -1;
  discovery::setFixedText(record->devicePassword, typed);
  DeviceKeyJob job;
  job.password = typed;
  job.mac = record->recordMac;
  // Back to the first text, so that the steps of this check do not continue the count of an
  // earlier one.
  flow.progress.showProgressStep(false);
  // HomePlug AV: nothing is sent; "Set All Devices" uses the password later.
  const int result = flow.keys.family() == Family::Av ? 1 : checkDevicePassword(flow, job);
  // On success this is the form that worked, which may differ from the typed one. The two failures
  // keep the typed text behind their marker, so that it can be shown again through
  // withoutPasswordMarkers.
  std::string stored = job.password;
  if (result < 0) stored = kCheckMarker + typed;
  else if (result == 0) stored = kNotMarker + typed;
  // The record is fetched again because the check can append records, after which the earlier
  // pointer need not hold.
  if ((record = flow.database.recordAt(recordIndex))) discovery::setFixedText(record->devicePassword, stored);
  saveDatabase(flow);
  return result;
}

std::string nameTakenText(const std::string& name, const std::string& holderMac) {
  return composedText(
      CORVANE_TEXT("The name \"%1\" is already taken by the device %2. Please enter another name."),
      {name, holderMac});
}

bool checkAddDeviceEntry(UserInterface& ui, const store::DeviceDatabase& database, std::string& name,
                         const std::string& password) {
  // Cut first, so that the search for a taken name compares the text that would be stored.
  if (name.size() > kDeviceNameEntryLength) name.resize(kDeviceNameEntryLength);
  if (name.empty()) {
    ui.messageBox(kEnterAnotherNameText, kAttentionCaption, MessageIcon::Warning);
    return false;
  }
  if (const int holder = database.findRecordByName(name); holder != 0) {
    // findRecordByName counts from 1 while record() counts from 0, hence the minus one; recordAt,
    // used elsewhere here, takes the 1-based index.
    ui.messageBox(nameTakenText(name, formatMac(database.record(holder - 1).recordMac)), kAttentionCaption,
                  MessageIcon::Warning);
    return false;
  }
  if (password.empty()) {
    ui.messageBox(kEnterPasswordText, kAttentionCaption, MessageIcon::Warning);
    return false;
  }
  return checkDevicePasswordLength(ui, password);
}

bool addDevice(PasswordWorkflow& flow, const std::string& name, std::string password, bool& namedRecord) {
  namedRecord = false;
  // The password is this function's own copy: the form that worked reaches the record, not the
  // caller.
  if (!verifyOrAddDevice(flow, &name, password, nullptr)) return false;
  saveDatabase(flow);
  // Looked up afresh, because a full database leaves the added device without a record and the
  // call still succeeds.
  namedRecord = flow.database.findRecordByName(name) != 0;
  return true;
}

}  // namespace corvane::security
