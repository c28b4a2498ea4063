// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/qos_engine.h"

#include <arpa/inet.h>

#include <algorithm>
#include <span>

#include "qos/address_resolution.h"
#include "qos/tool_output.h"

namespace corvane::qos {

namespace {

// Keeps two rule lists, one by IPv4 address and one by MAC address, and brings them to the card by
// running command-line tools. confirmRule and deleteRule change the lists in memory and mark them
// as changed; startApply saves them and returns the progress range, and applyAllRules then finds
// the card and sends the rules one by one. refreshQosStations sets the adapter number, card
// address and stations that the station wait, the tool arguments and the ARP lookup read, so it
// has to run before them.
constexpr char kZeroMacText[] = "00:00:00:00:00:00";

// The count wraps, so a multiple of kStatusDotCycle shows no dots.
std::string dots(int count) { return std::string(static_cast<std::size_t>(count % kStatusDotCycle), '.'); }

// A flag that is set while its owner lives.
class BusyFlag {
 public:
  explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyFlag() { flag_ = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  bool& flag_;
};

struct FieldNames {
  const char* source;
  const char* destination;
};

FieldNames fieldNames(RuleKind kind) {
  return kind == RuleKind::Ip ? FieldNames{"IPv4SA", "IPv4DA"} : FieldNames{"EthSA", "EthDA"};
}

bool isWellFormedKey(std::string_view key, RuleKind kind) {
  return kind == RuleKind::Ip ? isWellFormedIpv4Text(key) : isWellFormedMacText(key);
}

// Returns a reference, so callers change the engine's own list and not a copy.
RuleList& listOf(RuleKind kind, RuleList& ip, RuleList& mac) { return kind == RuleKind::Ip ? ip : mac; }

}  // namespace

bool isPriorityCode(std::string_view code) {
  return std::any_of(kPriorityCodes.begin(), kPriorityCodes.end(),
                     [&](const PriorityCode& p) { return code == p.code; });
}

std::string priorityName(std::string_view code) {
  for (const PriorityCode& p : kPriorityCodes)
    if (code == p.code) return p.name;
  return kUnknownPriorityName;
}

// toolkit_ is built from the member services_, as the parameter has been moved from; services_
// must therefore stay declared before toolkit_ in the class.
QosEngine::QosEngine(QosServices services)
    : services_(std::move(services)),
      toolkit_(services_.toolkitFolder),
      ipRules_(newRuleList()),
      macRules_(newRuleList()) {
  if (!services_.clock) services_.clock = &SystemClock::instance();
  loadRuleFile(ipRules_, services_.settingFolder, kIpRuleFile);
  loadRuleFile(macRules_, services_.settingFolder, kMacRuleFile);
}

int QosEngine::runTool(std::string_view tool, std::string_view argumentText, std::string* output) {
  // A call made while a tool is still running is refused with 0, the same result as a failed run,
  // and leaves the output alone.
  if (toolBusy_) return 0;
  BusyFlag busy(toolBusy_);
  ProcessRun run = toolkit_.run(tool, argumentText, services_.toolTimeLimit);
  // A tool killed at the time limit counts as failed: its output is not looked at.
  if (!run.ranToEnd()) return 0;
  toolOutput_ = std::move(run.output);
  if (output) *output = toolOutput_;
  return 1;
}

std::string progressText(const char* marked, int count) { return composedText(marked, {dots(count)}); }

void QosEngine::showDots(const char* marked, int count) { progress_->setStatusText(progressText(marked, count)); }

int QosEngine::refreshQosStations() {
  qosAdapterIndex_ = 0;
  qosCardMacText_.clear();
  qosStations_.clear();
  progress_->stepProgress();
  progress_->setStatusText(progressText(kRefreshStatusText, 0));

  std::string devices;
  if (!runTool(kPcapdevsTool, "", &devices)) return 0;
  int candidates = 0;
  for (int n = 1; !devices.empty(); ++n) {
    const DeviceLine line = findDeviceLine(devices, n);
    if (!line.found) return 1;
    // A line without a well-formed address is passed over like a card without one.
    if (line.macText.empty() || line.macText == kZeroMacText) continue;
    ++candidates;
    if (candidates <= kSteppedCandidates) progress_->stepProgress();
    showDots(kRefreshStatusText, candidates);
    if (findCard(n, line.macText)) return 1;
  }
  return 1;
}

bool QosEngine::findCard(int number, const std::string& macText) {
  std::string status;
  if (!runTool(kStationTool, formatText(" -i%d -m", number), &status)) return false;
  // The card is known by its own address appearing in its status output. macText must not be
  // empty, since an empty text is found in any output; refreshQosStations passes such lines over.
  if (status.find(macText) == std::string::npos) return false;
  qosAdapterIndex_ = number;
  qosCardMacText_ = macText;
  qosStations_ = stationMacsFromOutput(status);
  return true;
}

int QosEngine::startApply() {
  // Cleared before anything is sent; applyAllRules sets it again when the rule tool is missing.
  rulesChanged_ = false;
  applyNote_.clear();
  const int n = countRuleEntries(ipRules_, true) + countRuleEntries(macRules_, true) + 1;
  saveRuleFile(ipRules_, services_.settingFolder, kIpRuleFile);
  saveRuleFile(macRules_, services_.settingFolder, kMacRuleFile);
  return kProgressPerRule * n;
}

int QosEngine::applyAllRules() {
  applyNote_.clear();
  if (!toolkit_.pathOf(kRuleTool)) {
    applyNote_ = kRuleToolMissingText;
    rulesChanged_ = true;  // nothing was sent: Apply stays offered
    return 1;
  }
  // Comes before the lists are sent, as each rule's arguments need the adapter number and the
  // stations.
  refreshQosStations();
  int k = 1;
  applyList(ipRules_, RuleKind::Ip, k);
  // k goes on from the IP list, so the progress does not jump back.
  applyList(macRules_, RuleKind::Mac, k);
  services_.clock->sleepMs(kAfterAllRulesMs);
  return 1;
}

void QosEngine::applyList(const RuleList& list, RuleKind kind, int& k) {
  for (const RuleEntry& entry : list.entries()) {
    // An entry without key or value is skipped and does not advance k.
    if (entry.key.empty() || entry.value.empty()) continue;
    // A rule no longer in use is still sent, with the drop code, so that ruleArguments asks for
    // its removal.
    applyRule(entry.key, entry.inUse ? std::string_view(entry.value) : kDropCode, kind);
    // k starts at 1, so the first rule ends at 2 * kProgressPerRule and the third at 4 *
    // kProgressPerRule, in line with the extra one that startApply adds to its count.
    progress_->setProgressPosition(kProgressPerRule * k + kProgressPerRule);
    ++k;
  }
}

bool QosEngine::stationsAllListed(const std::string& output) const {
  return std::all_of(qosStations_.begin(), qosStations_.end(), [&](const std::string& station) {
    // An empty station counts as not listed, because find alone would accept it anywhere.
    return !station.empty() && output.find(station) != std::string::npos;
  });
}

bool QosEngine::waitForStations() {
  for (int pass = 0; pass < kStationWaitPasses; ++pass) {
    std::string status;
    const bool ran = runTool(kStationTool, formatText(" -i%d -m", qosAdapterIndex_), &status);
    const bool listed = qosStations_.empty() || (ran && stationsAllListed(status));
    if (pass < kSteppedStationPasses) progress_->stepProgress();
    showDots(kSettingStatusText, pass);
    services_.clock->sleepMs(kStationPassMs);
    if (listed) {
      statusDots_ = pass;
      return true;
    }
  }
  return false;
}

// Built without formatText's length cut: 64 station addresses do not fit it,
// and a cut would leave half an address as an argument.
std::string QosEngine::ruleArguments(std::string_view key, std::string_view code, RuleKind kind) const {
  std::string stations;
  for (const std::string& station : qosStations_)
    if (!station.empty()) stations.append(" ").append(station);
  const FieldNames fields = fieldNames(kind);
  // The %s below needs a terminating zero, which a string_view does not promise.
  const std::string k(key);
  // The key goes in twice, as source and as destination. Adapter 2, code C and IP key K give " -i2
  // C any IPv4SA is K IPv4DA is K ", followed by the add or remove words and the stations.
  std::string text = formatText(" -i%d %s any %s is %s %s is %s ", qosAdapterIndex_, std::string(code).c_str(),
                                fields.source, k.c_str(), fields.destination, k.c_str());
  text += code == kDropCode ? "Remove Perm " : "add Perm ";
  return text + stations;
}

int QosEngine::applyRule(std::string_view key, std::string_view code, RuleKind kind) {
  // Only well-formed addresses and known codes reach the tool's arguments.
  if (!isWellFormedKey(key, kind) || !(isPriorityCode(code) || code == kDropCode)) return 0;
  if (!waitForStations()) return 0;
  const int ran = runTool(kRuleTool, ruleArguments(key, code, kind), nullptr);
  showDots(kSettingStatusText, ++statusDots_);
  for (int i = 0; i < 2; ++i) {
    services_.clock->sleepMs(kAfterRuleMs);
    showDots(kSettingStatusText, ++statusDots_);
  }
  return ran;
}

std::string QosEngine::resolveMac(std::string_view address) {
  const auto target = ipv4FromText(address);
  // Every failure, from a malformed address to no reply, gives an empty text, which the rows then
  // carry as their MAC address.
  if (!target || !services_.link) return {};
  const Mac card = cardMacFromText(qosCardMacText_);
  const auto request = buildArpRequest(card, *target);
  std::array<std::uint8_t, kArpFrameLength> reply{};
  for (int attempt = 0; attempt < kArpTries; ++attempt) {
    // The adapter number counts from 1 for the tools, and this call gets one less. A failed
    // exchange uses up one of the kArpTries attempts, and so does a frame that is not the awaited
    // reply.
    if (!services_.link->exchangeOnce(qosAdapterIndex_ - 1, request.data(), request.size(), reply)) continue;
    if (const auto sender = arpReplySender(reply, card, *target)) return formatMac(*sender);
  }
  return {};
}

namespace {

// Exactly four decimal numbers from 0 to 255 with dots between ("192.168" and "999.300.1.1" are not).
bool isDottedIpv4(std::string_view text) {
  in_addr parsed{};
  return ::inet_pton(AF_INET, std::string(text).c_str(), &parsed) == 1;
}

}  // namespace

// Never waits: if the lock is held elsewhere, the user is warned and the returned lock owns
// nothing. Without a deviceLock it owns nothing either, but no message appears. Callers must ask
// owns_lock() before using the link.
std::unique_lock<link::DeviceLock> QosEngine::tryDeviceLock() {
  if (!services_.deviceLock) return {};
  std::unique_lock lock(*services_.deviceLock, std::try_to_lock);
  if (!lock.owns_lock() && services_.ui)
    services_.ui->messageBox(link::kDeviceBusyText, kAttentionCaption, MessageIcon::Warning);
  return lock;
}

bool QosEngine::confirmRule(RuleKind kind, std::string_view address, std::string_view code) {
  const bool sound = kind == RuleKind::Ip ? isDottedIpv4(address) : parseMac(address).has_value();
  // A refused address leaves both the list and rulesChanged_ as they were.
  if (!sound) {
    if (services_.ui)
      services_.ui->messageBox(kind == RuleKind::Ip ? kIpAddressExpectedText : kMacAddressExpectedText,
                               kAttentionCaption, MessageIcon::Warning);
    return false;
  }
  putRuleEntry(listOf(kind, ipRules_, macRules_), address, code);
  rulesChanged_ = true;
  return true;
}

void QosEngine::deleteRule(RuleKind kind, std::string_view key) {
  dropRuleEntry(listOf(kind, ipRules_, macRules_), key);
  rulesChanged_ = true;
}

std::vector<RuleRow> QosEngine::ipRuleRows() {
  std::vector<RuleRow> rows;
  // Taken once for the whole list, so a busy device brings one message and not one per rule. The
  // rows are still built then, with the MAC address left empty.
  const auto lock = tryDeviceLock();
  for (const RuleEntry& e : ipRules_.entries()) {
    if (!e.inUse) continue;
    rows.push_back({e.key, lock.owns_lock() ? resolveMac(e.key) : std::string{}, priorityName(e.value)});
  }
  // The entry at the end of the list comes first in the rows.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

std::vector<RuleRow> QosEngine::macRuleRows() const {
  std::vector<RuleRow> rows;
  for (const RuleEntry& e : macRules_.entries())
    if (e.inUse) rows.push_back(macRuleRow(e.key, e.value));
  std::reverse(rows.begin(), rows.end());
  return rows;
}

RuleRow QosEngine::ipRuleRow(std::string_view address, std::string_view code) {
  const auto lock = tryDeviceLock();
  return {std::string(address), lock.owns_lock() ? resolveMac(address) : std::string{}, priorityName(code)};
}

RuleRow QosEngine::macRuleRow(std::string_view address, std::string_view code) {
  // The rule's key is already a MAC address, so the second field stays empty and no device lock is
  // needed.
  return {std::string(address), {}, priorityName(code)};
}

}  // namespace corvane::qos
