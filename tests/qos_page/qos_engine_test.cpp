// SPDX-License-Identifier: GPL-3.0-or-later
// The QoS page's logic against fake Toolkit programs: finding the card and
// its stations, the exact argument lists of the rule tool, the rules that
// never reach it, hostile tool output, and a tool that never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/device_lock.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "qos/qos_engine.h"
#include "support/fake_toolkit.h"

namespace corvane::qos {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Only the second card carries this address; kTwoCards lists it as number 2, which is why the
// expected arguments read "-i2".
constexpr char kCard2[] = "02:00:00:00:00:02";
constexpr char kStation1[] = "00:B0:52:00:00:11";
constexpr char kStation2[] = "00:B0:52:00:00:12";
constexpr char kStation3[] = "00:B0:52:00:00:13";

// pcapdevs: card 1 without an address, card 2 with one.
const std::string kTwoCards = " 1 00:00:00:00:00:00 eth0\r\n 2 02:00:00:00:00:02 eth1\r\n";

// Builds station tool output in the shape the engine scans: a "Card" line with the card's address,
// then one indented "MAC" line per station. An empty list gives the card line alone, and that is
// still enough for the card to be found.
std::string statOutput(const std::string& card, const std::vector<std::string>& stations) {
  std::string text = "Card " + card + "\r\n";
  for (const auto& s : stations) text += "  MAC " + s + " TX 100\r\n";
  return text;
}

class QosEngineTest : public ::testing::Test {
 protected:
  // Default setting for each test: two cards, one station behind card 2, and a rule tool that
  // succeeds. Output for int6kstat is set per first argument, here "-i2". Tests that need
  // something else override it afterwards.
  void SetUp() override {
    ASSERT_TRUE(toolkit_.ok());
    toolkit_.addTool("pcapdevs", kTwoCards);
    toolkit_.addTool("int6kstat");
    toolkit_.setOutput("int6kstat", "-i2", statOutput(kCard2, {kStation1}));
    toolkit_.addTool("int6krule", "rule set\r\n");
  }

  // The engine receives pointers to the fixture's clock, lock and interface, so it must not
  // outlive the test. Tools and setting files have to be prepared before the calls that read them.
  std::unique_ptr<QosEngine> makeEngine(std::chrono::milliseconds limit = 30s) {
    QosServices s;
    s.toolkitFolder = toolkit_.toolkitFolder();
    s.settingFolder = toolkit_.settingFolder();
    s.clock = &clock_;
    s.deviceLock = &lock_;
    s.ui = &ui_;
    s.toolTimeLimit = limit;
    return std::make_unique<QosEngine>(s);
  }

  test::FakeToolkit toolkit_;
  ManualClock clock_;
  link::DeviceLock lock_;
  ScriptedUserInterface ui_;
};

TEST_F(QosEngineTest, RefreshFindsTheCardWhoseNetworkTheToolSees) {
  struct Case {
    const char* what;
    std::string devices;
    std::string card2Output;
    // 0 means no card was found; the station list and the card's address text are then expected to
    // be empty too.
    int index;
    std::vector<std::string> stations;
  } cases[] = {
      {"card 1 has no address, card 2 is found", kTwoCards,
       statOutput(kCard2, {kStation1, kStation2, kStation3}), 2, {kStation1, kStation2, kStation3}},
      {"card 2's address is not in its int6kstat output", kTwoCards, statOutput("02:00:00:00:00:09", {kStation1}),
       0, {}},
      {"no capture devices", "", statOutput(kCard2, {kStation1}), 0, {}},
      {"a device line whose address is not one", " 1 -i9 add Perm x\r\n 2 02:00:00:00:00:02 eth1\r\n",
       statOutput(kCard2, {}), 2, {}},
  };
  // Adding pcapdevs again replaces its output from the round before. The recorded int6kstat runs
  // are cleared so that the "-i1" check below sees this case alone.
  for (const auto& c : cases) {
    toolkit_.addTool("pcapdevs", c.devices);
    toolkit_.setOutput("int6kstat", "-i2", c.card2Output);
    toolkit_.clearCalls("int6kstat");
    auto engine = makeEngine();
    // The result is 1 in all four cases, even when no card matches, so callers must look at the
    // adapter index to learn whether one was found. A missing or hanging pcapdevs gives 0 instead.
    EXPECT_EQ(engine->refreshQosStations(), 1) << c.what;
    EXPECT_EQ(engine->qosAdapterIndex(), c.index) << c.what;
    EXPECT_EQ(engine->qosStations(), c.stations) << c.what;
    EXPECT_EQ(engine->qosCardMacText(), c.index ? kCard2 : "") << c.what;
    // The card without an address is never asked about.
    for (const Args& run : toolkit_.calls("int6kstat")) EXPECT_NE(run.front(), "-i1") << c.what;
  }
}

// Without a device list there is no card number to ask about, so int6kstat must not be started at
// all.
TEST_F(QosEngineTest, RefreshWithoutPcapdevsFindsNothing) {
  toolkit_.removeTool("pcapdevs");
  auto engine = makeEngine();
  EXPECT_EQ(engine->refreshQosStations(), 0);
  EXPECT_EQ(engine->qosAdapterIndex(), 0);
  EXPECT_TRUE(toolkit_.calls("int6kstat").empty());
}

// The key is sent twice, once as source and once as destination, so one rule covers both
// directions. The code "Drop" turns the action word from "add" into "Remove"; the kind selects the
// IPv4 or Eth field names.
TEST_F(QosEngineTest, RuleToolArgumentLists) {
  struct Case {
    const char* what;
    std::vector<std::string> stations;
    std::string key;
    std::string code;
    RuleKind kind;
    Args arguments;
  } cases[] = {
      {"IP rule, one station", {kStation1}, "10.0.0.7", "CAP3", RuleKind::Ip,
       {"-i2", "CAP3", "any", "IPv4SA", "is", "10.0.0.7", "IPv4DA", "is", "10.0.0.7", "add", "Perm", kStation1}},
      {"empty station table", {}, "10.0.0.7", "CAP0", RuleKind::Ip,
       {"-i2", "CAP0", "any", "IPv4SA", "is", "10.0.0.7", "IPv4DA", "is", "10.0.0.7", "add", "Perm"}},
      {"MAC rule removed, two stations", {kStation1, kStation2}, "00:11:22:33:44:55", "Drop", RuleKind::Mac,
       {"-i2", "Drop", "any", "EthSA", "is", "00:11:22:33:44:55", "EthDA", "is", "00:11:22:33:44:55", "Remove",
        "Perm", kStation1, kStation2}},
  };
  for (const auto& c : cases) {
    toolkit_.setOutput("int6kstat", "-i2", statOutput(kCard2, c.stations));
    toolkit_.clearCalls("int6krule");
    auto engine = makeEngine();
    // The refresh picks card 2 and learns the stations; applyRule builds on both.
    ASSERT_EQ(engine->refreshQosStations(), 1);
    EXPECT_EQ(engine->applyRule(c.key, c.code, c.kind), 1) << c.what;
    // The whole list of runs is compared, not just the last one: two stations must end up in a
    // single command, not in one command each.
    EXPECT_EQ(toolkit_.calls("int6krule"), std::vector<Args>{c.arguments}) << c.what;
  }
}

// The keys fail on an octet above 255, on text after the address, on an address of the other kind
// and on a digit that is not hex. The codes fail on a number past CAP3, on lower case, on a second
// word and on being empty.
TEST_F(QosEngineTest, MalformedRulesNeverRunATool) {
  struct Case {
    std::string key;
    std::string code;
    RuleKind kind;
  } cases[] = {
      {"10.0.0.256", "CAP1", RuleKind::Ip},        {"10.0.0.1 -x", "CAP1", RuleKind::Ip},
      {"00:11:22:33:44:55", "CAP1", RuleKind::Ip},  {"10.0.0.1", "CAP1", RuleKind::Mac},
      {"00:11:22:33:44:5G", "CAP1", RuleKind::Mac}, {"00:11:22:33:44:55 -i1", "CAP1", RuleKind::Mac},
      {"10.0.0.1", "CAP4", RuleKind::Ip},           {"10.0.0.1", "cap1", RuleKind::Ip},
      {"10.0.0.1", "CAP1 add", RuleKind::Ip},       {"10.0.0.1", "", RuleKind::Ip},
  };
  auto engine = makeEngine();
  ASSERT_EQ(engine->refreshQosStations(), 1);
  // The refresh has itself run int6kstat, so its calls are cleared before counting starts.
  toolkit_.clearCalls("int6kstat");
  for (const auto& c : cases) EXPECT_EQ(engine->applyRule(c.key, c.code, c.kind), 0) << c.key << " " << c.code;
  EXPECT_TRUE(toolkit_.calls("int6kstat").empty());
  EXPECT_TRUE(toolkit_.calls("int6krule").empty());
}

TEST_F(QosEngineTest, HostileStationOutputAddsNoArgument) {
  // Only the word right after "MAC" counts, and only if it is a full address. "-i9" and "00:B0:52"
  // are dropped, kStation1 is kept while the "-i7 add" behind it is ignored, and the last line has
  // no word at all.
  const std::string hostile = "Card " + std::string(kCard2) +
                              "\r\nMAC -i9 any EthSA is x -y\r\nMAC 00:B0:52 - - Remove Perm\r\n"
                              "MAC " + kStation1 + " -i7 add\r\nMAC \r\n";
  toolkit_.setOutput("int6kstat", "-i2", hostile);
  auto engine = makeEngine();
  ASSERT_EQ(engine->refreshQosStations(), 1);
  EXPECT_EQ(engine->qosStations(), std::vector<std::string>{kStation1});
  EXPECT_EQ(engine->applyRule("10.0.0.7", "CAP2", RuleKind::Ip), 1);
  EXPECT_EQ(toolkit_.calls("int6krule"),
            (std::vector<Args>{{"-i2", "CAP2", "any", "IPv4SA", "is", "10.0.0.7", "IPv4DA", "is", "10.0.0.7",
                                "add", "Perm", kStation1}}));
}

TEST_F(QosEngineTest, RuleIsGivenUpWhenAStationNeverShowsUp) {
  toolkit_.setOutput("int6kstat", "-i2", statOutput(kCard2, {kStation1, kStation2}));
  auto engine = makeEngine();
  ASSERT_EQ(engine->refreshQosStations(), 1);
  // Changed after the refresh on purpose: the engine knows two stations while the tool now reports
  // one.
  toolkit_.setOutput("int6kstat", "-i2", statOutput(kCard2, {kStation1}));
  toolkit_.clearCalls("int6kstat");
  EXPECT_EQ(engine->applyRule("10.0.0.7", "CAP2", RuleKind::Ip), 0);
  // One status run per pass and none beyond the limit; then applyRule returns 0 without starting
  // the rule tool.
  EXPECT_EQ(toolkit_.calls("int6kstat").size(), static_cast<std::size_t>(kStationWaitPasses));
  EXPECT_TRUE(toolkit_.calls("int6krule").empty());
}

TEST_F(QosEngineTest, ToolThatNeverEndsIsKilledAndCountsAsFailed) {
  // The limit is sat through twice below, once per hanging tool, so it is short. It must still
  // leave the ordinary fake tools time to finish in the first refresh.
  auto engine = makeEngine(200ms);
  ASSERT_EQ(engine->refreshQosStations(), 1);
  toolkit_.setHangs("int6krule");
  EXPECT_EQ(engine->applyRule("10.0.0.7", "CAP2", RuleKind::Ip), 0);
  // A run that was killed is not tried again.
  EXPECT_EQ(toolkit_.calls("int6krule").size(), 1u);
  toolkit_.setHangs("pcapdevs");
  EXPECT_EQ(engine->refreshQosStations(), 0);
  // The failed refresh also forgets card 2, which the first refresh had found.
  EXPECT_EQ(engine->qosAdapterIndex(), 0);
}

TEST_F(QosEngineTest, WithoutTheRuleToolApplyRunsNothing) {
  toolkit_.removeTool("int6krule");
  toolkit_.writeSetting(kIpRuleFile, "10.0.0.7=CAP3\r\n");
  auto engine = makeEngine();
  engine->startApply();
  // Returns 1 although nothing was sent; the note tells the user why, and rulesChanged stays true
  // so the rules still count as not applied.
  EXPECT_EQ(engine->applyAllRules(), 1);
  EXPECT_TRUE(toolkit_.calls("pcapdevs").empty());
  EXPECT_TRUE(toolkit_.calls("int6kstat").empty());
  EXPECT_EQ(engine->applyNote(), kRuleToolMissingText);
  EXPECT_TRUE(engine->rulesChanged());
}

TEST_F(QosEngineTest, ApplySendsRulesInListOrderAndDropsDeletedOnes) {
  toolkit_.writeSetting(kIpRuleFile, "10.0.0.7=CAP3\r\n10.0.0.8=CAP9\r\n");
  toolkit_.writeSetting(kMacRuleFile, "00:11:22:33:44:55=CAP1\r\n");
  auto engine = makeEngine();
  // Deleting does not just forget the rule: the next apply has to send it once more, as a removal.
  engine->deleteRule(RuleKind::Ip, "10.0.0.7");
  engine->startApply();
  engine->applyAllRules();
  const auto runs = toolkit_.calls("int6krule");
  ASSERT_EQ(runs.size(), 2u);  // the value that is no code is not sent
  // The argument positions follow the full lists above: 1 is the code, 3 the source field and 9
  // the action word. The IP removal comes before the MAC rule.
  EXPECT_EQ(runs[0][1], "Drop");
  EXPECT_EQ(runs[0][9], "Remove");
  EXPECT_EQ(runs[1][1], "CAP1");
  EXPECT_EQ(runs[1][3], "EthSA");
  // The file no longer holds the deleted rule; the bad value stays as it was.
  EXPECT_EQ(toolkit_.readSetting(kIpRuleFile), "10.0.0.8=CAP9\r\n");
}

// What Confirm takes: a malformed address is refused with a message saying
// what is expected, and never reaches the rule files.
TEST_F(QosEngineTest, ConfirmRefusesMalformedAddresses) {
  const struct {
    RuleKind kind;
    const char* address;
    bool taken;
  } cases[] = {
      {RuleKind::Ip, "192.168.1.20", true},      {RuleKind::Ip, "192.168", false},
      {RuleKind::Ip, "999.300.1.1", false},      {RuleKind::Ip, "10.0.0.7 ", false},
      {RuleKind::Ip, "", false},                 {RuleKind::Mac, "00:B0:52:12:34:56", true},
      {RuleKind::Mac, "hello world 12345", false}, {RuleKind::Mac, "00:B0:52:12:34", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto engine = makeEngine();
    ui_.clear();
    EXPECT_EQ(engine->confirmRule(c.kind, c.address, "CAP3"), c.taken);
    engine->startApply();
    const std::string file = toolkit_.readSetting(c.kind == RuleKind::Ip ? kIpRuleFile : kMacRuleFile);
    // The test on *c.address is for the empty address: find("") returns 0, which would count as
    // found in whatever file there is.
    EXPECT_EQ(file.find(c.address) != std::string::npos && *c.address, c.taken) << file;
    if (c.taken) {
      EXPECT_TRUE(ui_.messages().empty());
    } else {
      ASSERT_EQ(ui_.messages().size(), 1u);
      EXPECT_EQ(ui_.messages()[0].text, c.kind == RuleKind::Ip ? kIpAddressExpectedText : kMacAddressExpectedText);
    }
    toolkit_.writeSetting(kIpRuleFile, "");
    toolkit_.writeSetting(kMacRuleFile, "");
  }
}

// Names are matched exactly, with case and trailing spaces counting. "Drop" is a code the rule
// tool is given, yet it has no priority name.
TEST(PriorityNames, CodesAndEverythingElse) {
  EXPECT_EQ(priorityName("CAP3"), "High");
  EXPECT_EQ(priorityName("CAP2"), "Medium");
  EXPECT_EQ(priorityName("CAP1"), "Normal");
  EXPECT_EQ(priorityName("CAP0"), "Low");
  for (const char* other : {"CAP4", "", "cap3", "CAP3 ", "Drop"}) EXPECT_EQ(priorityName(other), "???") << other;
}

}  // namespace
}  // namespace corvane::qos
