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

enum class FormSearch { Found, NoneWorked, Cancelled };

// The password test on a throw-away network, form by form; `job.password`
// is then the form that worked. Between two forms the local device is back
// on its network, so a cancel stops there.
FormSearch findWorkingForm(PasswordWorkflow& flow, DeviceKeyJob& job, bool add) {
  const std::vector<std::string> forms = passwordForms(job.password);
  const std::string device = formatMac(job.mac);
  const std::string count = std::to_string(forms.size());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i > 0 && cancelRequested(flow.control)) return FormSearch::Cancelled;
    const std::string number = std::to_string(i + 1);
    tellStep(flow.control, add ? composedText(kSearchingPasswordStep, {number, count})
                               : composedText(kCheckingPasswordStep, {device, number, count}));
    job.password = forms[i];
    if (flow.keys.joinDeviceToNetwork(job, std::nullopt, add)) return FormSearch::Found;
  }
  return FormSearch::NoneWorked;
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

enum class Outcome { Done, Failed, NoNewDevice, Cancelled };

// HomePlug 1.0 and Turbo: test the forms, then put the device on the current network.
Outcome verifyHp1Device(PasswordWorkflow& flow, DeviceKeyJob& job, const std::string* name, bool add) {
  KeySetting& keys = flow.keys;
  const FormSearch search = findWorkingForm(flow, job, add);
  bool joined = false;
  if (search == FormSearch::Found) {
    tellStep(flow.control, composedText(kJoiningDeviceStep, {formatMac(job.mac)}));
    joined = keys.joinDeviceToNetwork(job, keys.currentNetworkName(), false);
    if (joined) recordVerifiedDevice(flow, job, name);
  }
  // Cancelled: the failed form put the local device back already; that is
  // sent again only when the device did not confirm it.
  if (search == FormSearch::Cancelled && keys.localOnCurrentNetwork()) return Outcome::Cancelled;
  tellStep(flow.control, kRestoringLocalStep);
  keys.restoreLocalNetwork();
  if (search == FormSearch::Cancelled) return Outcome::Cancelled;
  return joined ? Outcome::Done : Outcome::Failed;
}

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
  tellStep(flow.control, kAvAddStep);
  const std::optional<std::vector<Mac>> before = keys.readAvStations();
  if (!before || !keys.joinDeviceToNetwork(job, keys.currentNetworkName(), true)) return Outcome::Failed;
  tellStep(flow.control, kAwaitingJoinStep);
  std::optional<Mac> joined;
  keys.awaitAvStations([&](const std::vector<Mac>& now) { return (joined = newStation(*before, now)).has_value(); });
  if (!joined) return Outcome::NoNewDevice;
  job.mac = *joined;
  recordVerifiedDevice(flow, job, name);
  return Outcome::Done;
}

void reportVerification(UserInterface& ui, bool add, Outcome outcome) {
  if (outcome == Outcome::Cancelled) return;  // the user knows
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

bool verifyOrAddDevice(PasswordWorkflow& flow, const std::string* name, std::string& password, const Mac* mac) {
  BusyCursor busy(flow.ui);
  const bool add = mac == nullptr;
  DeviceKeyJob job;
  job.password = password;
  if (mac) job.mac = *mac;
  Outcome outcome = Outcome::Failed;
  {
    std::unique_lock hold(flow.keys.deviceLock());
    KeySetting& keys = flow.keys;
    if (keys.family() != Family::Av)
      outcome = verifyHp1Device(flow, job, name, add);
    else if (add)
      outcome = addAvDevice(flow, name, job);
    else if (keys.joinDeviceToNetwork(job, keys.currentNetworkName(), false))
      outcome = Outcome::Done;
  }
  const bool success = outcome == Outcome::Done;
  if (success) password = job.password;
  // Closing: the user is not asked to read anything.
  if (!flow.keys.halted()) reportVerification(flow.ui, add, outcome);
  return success;
}

int checkDevicePassword(PasswordWorkflow& flow, DeviceKeyJob& job) {
  bool detected = false;
  {
    std::unique_lock hold(flow.keys.deviceLock());
    tellStep(flow.control, composedText(kLookingForDeviceStep, {formatMac(job.mac)}));
    for (unsigned attempt = 0; attempt < kDetectAttempts && !detected; ++attempt) {
      if (cancelRequested(flow.control)) return kPasswordCheckCancelled;
      Mac address = job.mac;
      detected = flow.keys.probeDevicePresence(address, false) != 0;
    }
  }
  if (!detected) {
    if (!flow.keys.halted()) flow.ui.messageBox(kDeviceNotDetectedText, kAttentionCaption, MessageIcon::Warning);
    return kDeviceNotDetected;
  }
  if (verifyOrAddDevice(flow, nullptr, job.password, &job.mac)) return kPasswordRight;
  return cancelRequested(flow.control) ? kPasswordCheckCancelled : kPasswordWrong;
}

int storeDevicePassword(PasswordWorkflow& flow, int recordIndex, const std::string& typed) {
  DeviceKeyJob job;
  {
    // The database is the scan's too: changed only under the device lock.
    std::unique_lock hold(flow.keys.deviceLock());
    store::DeviceRecord* record = flow.database.recordAt(recordIndex);
    if (!record) return kDeviceNotDetected;
    discovery::setFixedText(record->devicePassword, typed);
    job.password = typed;
    job.mac = record->recordMac;
  }
  // HomePlug AV: nothing is sent; "Set All Devices" uses the password later.
  int result = kPasswordRight;
  if (flow.keys.family() == Family::Av) tellStep(flow.control, composedText(kStoringPasswordStep, {formatMac(job.mac)}));
  else result = checkDevicePassword(flow, job);
  std::string stored = job.password;
  if (result == kDeviceNotDetected || result == kPasswordCheckCancelled) stored = kCheckMarker + typed;
  else if (result == kPasswordWrong) stored = kNotMarker + typed;
  std::unique_lock hold(flow.keys.deviceLock());
  if (store::DeviceRecord* record = flow.database.recordAt(recordIndex))
    discovery::setFixedText(record->devicePassword, stored);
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
  if (!verifyOrAddDevice(flow, &name, password, nullptr)) return false;
  std::unique_lock hold(flow.keys.deviceLock());
  saveDatabase(flow);
  namedRecord = flow.database.findRecordByName(name) != 0;
  return true;
}

}  // namespace corvane::security
