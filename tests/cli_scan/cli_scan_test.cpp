// corvane-cli scan and keys as programs: on the built-in simulated home
// network, and over real libpcap against corvane-sim on a veth pair.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "cli_scan/programs.h"
#include "platform/mac.h"
#include "support/netns.h"

namespace corvane::test {
namespace {

using nlohmann::json;

class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_; }
  std::string database() const { return path_ + "/Corvane Utility.data"; }

 private:
  std::string path_;
};

json parsed(const Finished& run) { return json::parse(run.out, nullptr, false); }

// Every field of the output's contract, with its type.
void expectContractShape(const json& output) {
  ASSERT_TRUE(output.is_object());
  ASSERT_TRUE(output["cards"].is_array());
  for (const json& card : output["cards"]) {
    EXPECT_TRUE(card["index"].is_number_integer());
    EXPECT_TRUE(card["interface"].is_string());
    EXPECT_TRUE(card["mac"].is_string());
    EXPECT_TRUE(card["local"].is_null() || card["local"].is_object());
    if (card["local"].is_object()) {
      for (const char* field : {"family", "type", "mac", "chip", "firmware"})
        EXPECT_TRUE(card["local"][field].is_string()) << field;
    }
    EXPECT_TRUE(card["network"]["name"].is_string());
    EXPECT_TRUE(card["network"]["public"].is_boolean());
    for (const json& remote : card["remotes"]) {
      for (const char* field : {"mac", "type", "vendor", "firmware"}) EXPECT_TRUE(remote[field].is_string()) << field;
      EXPECT_TRUE(remote["name"].is_string() || remote["name"].is_null());
      EXPECT_TRUE(remote["present"].is_boolean());
      EXPECT_TRUE(remote["rateMbps"].is_number_integer());
    }
  }
}

// The home network as the scan must report it, whatever the card.
void expectHomeNetwork(const json& card, const std::map<std::string, int>& rates) {
  const json& local = card["local"];
  ASSERT_TRUE(local.is_object()) << card.dump();
  EXPECT_EQ(local["family"], "av");
  EXPECT_EQ(local["type"], "HomePlug AV Device");
  EXPECT_EQ(local["mac"], "00:B0:52:5C:A0:01");
  EXPECT_EQ(local["chip"], "INT6400");
  EXPECT_TRUE(local["firmware"].get<std::string>().starts_with("INT6400-MAC-")) << local["firmware"];
  EXPECT_EQ(card["network"], (json{{"name", "HomePlugAV"}, {"public", true}}));
  ASSERT_EQ(card["remotes"].size(), rates.size()) << card.dump();
  for (const json& remote : card["remotes"]) {
    const std::string mac = remote["mac"];
    ASSERT_EQ(rates.count(mac), 1u) << mac;
    EXPECT_EQ(remote["rateMbps"], rates.at(mac)) << mac;
    EXPECT_EQ(remote["present"], true) << mac;
    EXPECT_EQ(remote["type"], "av");
    EXPECT_TRUE(remote["name"].get<std::string>().starts_with("Device ")) << remote["name"];
  }
}

const std::map<std::string, int> kHomeRates{
    {"00:B0:52:5C:A0:02", 200}, {"00:B0:52:5C:A0:03", 132}, {"00:B0:52:5C:A0:04", 80}};

std::map<std::string, std::string> namesByMac(const json& card) {
  std::map<std::string, std::string> names;
  for (const json& remote : card["remotes"]) names[remote["mac"]] = remote["name"];
  return names;
}

TEST(CliScan, SimulatedHomeNetworkIsReportedAndRememberedBetweenRuns) {
  WorkFolder work;
  const std::vector<std::string> scan{kCli, "--simulate", "home-av", "--workdir", work.path(), "scan", "--json"};
  const Finished first = runToEnd(scan);
  ASSERT_EQ(first.status, 0) << first.err;
  const json output = parsed(first);
  expectContractShape(output);
  ASSERT_EQ(output["cards"].size(), 1u);
  EXPECT_EQ(output["cards"][0]["interface"], "sim0");
  expectHomeNetwork(output["cards"][0], kHomeRates);
  // The local device took "Device 1"; the stations follow.
  EXPECT_EQ(namesByMac(output["cards"][0]), (std::map<std::string, std::string>{
                                                {"00:B0:52:5C:A0:02", "Device 2"},
                                                {"00:B0:52:5C:A0:03", "Device 3"},
                                                {"00:B0:52:5C:A0:04", "Device 4"}}));
  struct stat info {};
  ASSERT_EQ(::stat(work.database().c_str(), &info), 0) << "the database was saved";
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const Finished second = runToEnd(scan);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(namesByMac(parsed(second)["cards"][0]), namesByMac(output["cards"][0]));
  EXPECT_EQ(first.out.find("50D3E493"), std::string::npos) << "no key is printed";
}

// A HomePlug 1.0 adapter on one card and an AV adapter on the other: both are
// found, each card's network is named, and over several cycles neither
// card's station ages out while the other card is scanned.
TEST(CliScan, TwoCardsOfDifferentFamiliesAreBothScanned) {
  WorkFolder work;
  const Finished run =
      runToEnd({kCli, "--simulate", "two-cards", "--workdir", work.path(), "scan", "--json", "--cycles", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json output = parsed(run);
  expectContractShape(output);
  ASSERT_EQ(output["cards"].size(), 2u) << run.out;
  struct Expected {
    const char* family;
    const char* local;
    const char* network;
    const char* remote;
  };
  const Expected expected[] = {{"hp1", "00:0B:3B:4E:30:01", "HomePlug", "00:0B:3B:4E:30:02"},
                               {"av", "00:B0:52:5C:C0:01", "HomePlugAV", "00:B0:52:5C:C0:02"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const json& card = output["cards"][i];
    ASSERT_TRUE(card["local"].is_object()) << card.dump();
    EXPECT_EQ(card["local"]["family"], expected[i].family);
    EXPECT_EQ(card["local"]["mac"], expected[i].local);
    EXPECT_EQ(card["network"]["name"], expected[i].network);
    ASSERT_EQ(card["remotes"].size(), 1u) << card.dump();
    EXPECT_EQ(card["remotes"][0]["mac"], expected[i].remote);
    EXPECT_EQ(card["remotes"][0]["present"], true) << card.dump();
  }
}

TEST(CliScan, NoAdapterIsAFailureWithTheCardsStillListed) {
  WorkFolder work;
  const std::string scenario = work.path() + "/empty.json";
  std::ofstream(scenario) << R"({"name": "empty", "cards": [{}], "devices": []})";
  const Finished run = runToEnd({kCli, "--simulate", scenario, "--workdir", work.path(), "scan", "--json", "--cycles", "0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no powerline adapter answered"), std::string::npos) << run.err;
  const json output = parsed(run);
  ASSERT_EQ(output["cards"].size(), 1u) << run.out;
  EXPECT_TRUE(output["cards"][0]["local"].is_null());
}

TEST(CliScan, CyclesMustBeAWholeNumber) {
  for (const char* cycles : {"x", "-1", "2.5", "99999999999"}) {
    const Finished run = runToEnd({kCli, "--simulate", "home-av", "scan", std::string("--cycles=") + cycles});
    EXPECT_EQ(run.status, 2) << cycles;
    EXPECT_NE(run.err.find("--cycles needs a whole number"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliKeys, PrintsThePublishedKeys) {
  // The published HomePlug AV default keys (NMK and DAK of "HomePlugAV") and
  // the widely documented factory key, the NMK of "HomePlugAV0123".
  struct Case {
    const char* kind;
    const char* text;
    const char* hex;
  };
  const Case cases[] = {
      {"nmk", "HomePlugAV", "50D3E4933F855B7040784DF815AA8DB7"},
      {"dak", "HomePlugAV", "689F074B8B0275A2710B0B5779AD1630"},
      {"nmk", "HomePlugAV0123", "B59319D7E8157BA001B018669CCEE30D"},
  };
  for (const Case& c : cases) {
    const Finished run = runToEnd({kCli, "keys", c.kind, c.text});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(c.hex) + "\n");
  }
  const Finished hp1 = runToEnd({kCli, "keys", "hp1", "HomePlug"});
  EXPECT_EQ(hp1.status, 0);
  EXPECT_EQ(hp1.out.size(), 17u) << "8 bytes as hex: " << hp1.out;
}

TEST(CliKeys, WrongArgumentsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"keys", "pmk", "HomePlugAV"}, "unknown kind of key \"pmk\""},
      {{"keys", "nmk"}, "give the kind of key"},
      {{"keys", "nmk", "a", "b"}, "unexpected argument \"b\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{kCli};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Finished run = runToEnd(argv);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliScanOverVeth, FindsTheSimulatedHomeNetworkThroughLibpcap) {
  VethNamespace ns("sv", VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--scenario", "home-av"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();

  WorkFolder work;
  const std::vector<std::string> scan{"ip", "netns", "exec", ns.name(), kCli, "--workdir", work.path(),
                                      "scan", "--json", "--card", ns.cardEnd()};
  const Finished first = runToEnd(scan);
  ASSERT_EQ(first.status, 0) << first.err;
  const json output = parsed(first);
  expectContractShape(output);
  ASSERT_EQ(output["cards"].size(), 1u);
  EXPECT_EQ(output["cards"][0]["interface"], ns.cardEnd());
  EXPECT_EQ(output["cards"][0]["mac"], formatMac(VethNamespace::kCardMac));
  expectHomeNetwork(output["cards"][0], kHomeRates);

  const Finished second = runToEnd(scan);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(namesByMac(parsed(second)["cards"][0]), namesByMac(output["cards"][0]))
      << "the next run finds the names in the database";
  EXPECT_EQ(sim.stop(), 0) << sim.err();
}

}  // namespace
}  // namespace corvane::test
