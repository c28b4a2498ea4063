// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the QoS page does apart from its widgets: the two rule lists,
// the card and stations found through the Toolkit programs, sending the
// rules with int6krule, and the address resolution behind the MAC column of
// the IP rules. Runs on the user-interface thread; waits go through the
// injected Clock, tool runs are killed at the time limit.
#include "platform/translatable.h"
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "platform/clock.h"
#include "platform/process_runner.h"
#include "platform/user_interface.h"
#include "qos/page_mode.h"
#include "qos/rule_store.h"

namespace corvane::qos {

inline constexpr char kPcapdevsTool[] = "pcapdevs.exe";
inline constexpr char kStationTool[] = "int6kstat.exe";
inline constexpr char kRuleTool[] = "int6krule.exe";
inline constexpr char kDropCode[] = "Drop";  // applyRule: remove the rule
inline constexpr char kUnknownPriorityName[] = "???";
inline constexpr char kAttentionCaption[] = CORVANE_TEXT("Attention!");
inline constexpr char kIpAddressExpectedText[] =
    CORVANE_TEXT("Enter an IP address as four numbers from 0 to 255 separated by dots, such as 192.168.1.20.");
inline constexpr char kMacAddressExpectedText[] = CORVANE_TEXT(
    "Enter a MAC address as six pairs of hexadecimal digits separated by colons, such as 00:B0:52:12:34:56.");
inline constexpr char kRuleToolMissingText[] = CORVANE_TEXT("No rule sent: int6krule is not in the Toolkit folder");
// The status text while a refresh or an Apply runs, with its growing dots.
inline constexpr char kRefreshStatusText[] = CORVANE_TEXT("Refresh %1");
inline constexpr char kSettingStatusText[] = CORVANE_TEXT("Setting %1");
// The composed status text: one of the two above with count % kStatusDotCycle dots.
std::string progressText(const char* marked, int count);

inline constexpr int kStationWaitPasses = 60;      // int6kstat runs before a rule is given up
inline constexpr int kSteppedStationPasses = 19;   // passes that step the progress bar
inline constexpr int kSteppedCandidates = 18;      // refresh candidates that step it
inline constexpr unsigned kStationPassMs = 500;
inline constexpr unsigned kAfterRuleMs = 500;      // twice after every int6krule run
inline constexpr unsigned kAfterAllRulesMs = 1000;
inline constexpr int kProgressPerRule = 20;
inline constexpr int kStatusDotCycle = 5;
inline constexpr int kArpTries = 3;

struct PriorityCode {
  const char* code;
  const char* name;
};
inline constexpr char kHighPriorityName[] = CORVANE_TEXT("High");
inline constexpr char kMediumPriorityName[] = CORVANE_TEXT("Medium");
inline constexpr char kNormalPriorityName[] = CORVANE_TEXT("Normal");
inline constexpr char kLowPriorityName[] = CORVANE_TEXT("Low");
// In the order of the priority box; "Normal" is selected at start.
inline constexpr std::array<PriorityCode, 4> kPriorityCodes{{{"CAP3", kHighPriorityName},
                                                             {"CAP2", kMediumPriorityName},
                                                             {"CAP1", kNormalPriorityName},
                                                             {"CAP0", kLowPriorityName}}};
inline constexpr int kDefaultPriorityIndex = 2;

bool isPriorityCode(std::string_view code);
// The name shown for a rule's value: "High" ... "Low", or "???".
std::string priorityName(std::string_view code);

// What the page shows while a refresh or an Apply runs.
class QosProgress {
 public:
  virtual ~QosProgress() = default;
  virtual void stepProgress() {}
  virtual void setProgressPosition(int position) {}
  virtual void setStatusText(const std::string& text) {}
};

struct QosServices {
  std::string toolkitFolder;  // empty: no tool can be run
  std::string settingFolder;  // empty: the rule files are neither read nor written
  Clock* clock = nullptr;                  // none: the system clock
  link::Link* link = nullptr;              // none: no address is resolved
  link::DeviceLock* deviceLock = nullptr;  // guards `link`
  UserInterface* ui = nullptr;
  std::chrono::milliseconds toolTimeLimit = kDefaultProcessTimeLimit;
};

// One row of a rule list: IP rules fill all three, MAC rules leave mac empty.
struct RuleRow {
  std::string address;
  std::string mac;
  std::string priority;
  bool operator==(const RuleRow&) const = default;
};

class QosEngine {
 public:
  // initQosPage: both lists loaded from their files, rules by IP address.
  explicit QosEngine(QosServices services);
  QosEngine(const QosEngine&) = delete;
  QosEngine& operator=(const QosEngine&) = delete;

  void setProgress(QosProgress* progress) { progress_ = progress ? progress : &noProgress_; }

  // Finds the card whose powerline network the tools see, and its stations.
  // 0 when pcapdevs could not be run, else 1.
  int refreshQosStations();
  // Sends every rule, and the removal of every deleted one. Without the rule
  // tool nothing runs and applyNote() says why.
  int applyAllRules();
  // 1 when int6krule ran to its end; 0 when the rule is not well-formed, the
  // stations never all showed up, or the tool failed.
  int applyRule(std::string_view key, std::string_view code, RuleKind kind);
  // 1 when the tool ran to its end within the time limit; output gets its text.
  int runTool(std::string_view tool, std::string_view argumentText, std::string* output);
  // The MAC text of the host with this IPv4 address, empty when nobody
  // answered. The caller holds the device lock.
  std::string resolveMac(std::string_view address);

  // The device lock taken without waiting; when a worker holds it the user
  // is told to wait and the lock returned does not own it.
  std::unique_lock<link::DeviceLock> tryDeviceLock();

  // The page's commands.
  void setRuleMode(RuleKind mode) { ruleMode_ = mode; }
  // Stores the rule; false, after a message saying what is expected, for an
  // address that is not a dotted IPv4 address or a MAC address of the list's kind.
  bool confirmRule(RuleKind kind, std::string_view address, std::string_view code);
  void deleteRule(RuleKind kind, std::string_view key);
  // Apply before its timer: saves both files, returns the progress range's end.
  int startApply();

  // fillRuleLists' rows, top row first (the list's last entry).
  std::vector<RuleRow> ipRuleRows();
  std::vector<RuleRow> macRuleRows() const;
  // addIpRuleRow / addMacRuleRow.
  RuleRow ipRuleRow(std::string_view address, std::string_view code);
  static RuleRow macRuleRow(std::string_view address, std::string_view code);

  RuleKind ruleMode() const { return ruleMode_; }
  bool rulesChanged() const { return rulesChanged_; }
  int qosAdapterIndex() const { return qosAdapterIndex_; }
  const std::string& qosCardMacText() const { return qosCardMacText_; }
  const std::vector<std::string>& qosStations() const { return qosStations_; }
  const RuleList& ipRules() const { return ipRules_; }
  const RuleList& macRules() const { return macRules_; }
  const std::string& toolOutput() const { return toolOutput_; }
  // Said by the status text after Apply; empty when all went as usual.
  const std::string& applyNote() const { return applyNote_; }
  const QosServices& services() const { return services_; }

 private:
  bool findCard(int number, const std::string& macText);
  bool stationsAllListed(const std::string& output) const;
  bool waitForStations();
  std::string ruleArguments(std::string_view key, std::string_view code, RuleKind kind) const;
  void applyList(const RuleList& list, RuleKind kind, int& k);
  void showDots(const char* marked, int count);

  QosServices services_;
  Toolkit toolkit_;
  QosProgress noProgress_;
  QosProgress* progress_ = &noProgress_;
  RuleList ipRules_;
  RuleList macRules_;
  RuleKind ruleMode_ = RuleKind::Ip;
  bool rulesChanged_ = false;
  int qosAdapterIndex_ = 0;               // the tools' card number (from 1); 0: none found
  std::string qosCardMacText_;            // that card's address as pcapdevs printed it
  std::vector<std::string> qosStations_;  // the stations of its powerline network
  bool toolBusy_ = false;
  std::string toolOutput_;  // the last tool run's output
  std::string applyNote_;
  int statusDots_ = 0;  // the dots of the status text after a rule was sent
};

}  // namespace corvane::qos
