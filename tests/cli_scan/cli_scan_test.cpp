// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli scan and keys as programs: on the built-in simulated home
// network, and over real libpcap against corvane-sim on a veth pair.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <map>
#include <thread>
#include <system_error>

#include "cli_scan/programs.h"
#include "platform/mac.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::test {
namespace {

using nlohmann::json;

// Runs corvane-cli's scan, keys and cards as programs and checks their status, text, JSON and the
// files they leave. The first tests use networks simulated inside the program. The veth tests
// start corvane-sim at the peer end of a pair, wait for its `ready` and scan from the other end,
// so frames cross a real interface. Both kinds share the same checks of the home network, and JSON
// is also held against the packaged schema where python3 has jsonschema. WorkFolder gives a test
// an empty folder and deletes it at the end, and using one for two runs is how remembered names
// are tested.
class WorkFolder {
 public:
  WorkFolder() {
    // mkdtemp writes the final name into the string's own buffer and creates the folder for its
    // owner alone. If it fails, path_ stays empty.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-scan-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkFolder() {
    // The overload with an error code does not throw on a file system error; an exception leaving
    // a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_; }
  std::string database() const { return path_ + "/Corvane Utility.data"; }

 private:
  std::string path_;
};

// Text that is not JSON becomes a discarded value instead of an exception, and expectContractShape
// turns that down in its first check because it is no object.
json parsed(const Finished& run) { return json::parse(run.out, nullptr, false); }

// What the installed JSON Schema says of a program's output: empty when it
// matches, the validator's complaint when not, nothing when python3 has no
// jsonschema to check with.
std::optional<std::string> schemaComplaint(const std::string& output) {
  TempFolder folder;
  const std::string file = folder.path() + "/output.json";
  // The stream is a temporary that closes with this statement, so the file is complete before
  // python3 opens it.
  std::ofstream(file) << output;
  const std::string schema = std::string(CORVANE_SOURCE_DIR) + "/packaging/schema/corvane-cli.schema.json";
  // With -c the first argument behind the script is sys.argv[1], here the schema, and the output
  // is sys.argv[2]. Status 77 is kept for the missing module. An uncaught exception, from broken
  // JSON or from a mismatch, ends python3 with status 1 and a traceback on standard error.
  const Finished check = runToEnd({"python3", "-c",
                                   "import json, sys\n"
                                   "try:\n    import jsonschema\nexcept ImportError:\n    sys.exit(77)\n"
                                   "jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))",
                                   schema, file});
  if (check.status == 77) return std::nullopt;
  // Cut to 2000 characters because a validation error can quote large parts of the schema and the
  // document.
  return check.status == 0 ? std::string() : check.err.substr(0, 2000);
}

// Being a macro, it reports a failure at the line of the calling test. The do-while makes it one
// statement that takes a semicolon. Without jsonschema it prints a note and the test goes on, so a
// pass alone does not prove that the schema was applied.
#define EXPECT_MATCHES_SCHEMA(output)                                                          \
  do {                                                                                       \
    const std::optional<std::string> complaint = schemaComplaint(output);                    \
    if (complaint) EXPECT_EQ(*complaint, "") << output;                                      \
    else std::cerr << "python3-jsonschema is missing: the output is not checked\n";         \
  } while (0)

// Every field of the output's contract, with its type.
void expectContractShape(const json& output) {
  // ASSERT leaves this function alone, not the test that called it, so the caller's next checks
  // still run after a failure here.
  ASSERT_TRUE(output.is_object());
  ASSERT_TRUE(output["cards"].is_array());
  for (const json& card : output["cards"]) {
    EXPECT_TRUE(card["index"].is_number_integer());
    EXPECT_TRUE(card["interface"].is_string());
    EXPECT_TRUE(card["mac"].is_string());
    // Null stands for a card on which no adapter was found; an object must then carry all five
    // text fields.
    EXPECT_TRUE(card["local"].is_null() || card["local"].is_object());
    if (card["local"].is_object()) {
      for (const char* field : {"family", "type", "mac", "chip", "firmware"})
        EXPECT_TRUE(card["local"][field].is_string()) << field;
    }
    EXPECT_TRUE(card["network"]["name"].is_string());
    EXPECT_TRUE(card["network"]["public"].is_boolean());
    for (const json& remote : card["remotes"]) {
      for (const char* field : {"mac", "type", "vendor", "firmware"}) EXPECT_TRUE(remote[field].is_string()) << field;
      // Of a remote's fields the name alone may be null.
      EXPECT_TRUE(remote["name"].is_string() || remote["name"].is_null());
      EXPECT_TRUE(remote["present"].is_boolean());
      // Whole numbers are required: 132.0 would fail here although it equals 132.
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
  // The rest of the version is left open, so the check does not depend on a build number.
  EXPECT_TRUE(local["firmware"].get<std::string>().starts_with("INT6400-MAC-")) << local["firmware"];
  // Compared as a whole object, so a third field in `network` would fail as well.
  EXPECT_EQ(card["network"], (json{{"name", "HomePlugAV"}, {"public", true}}));
  ASSERT_EQ(card["remotes"].size(), rates.size()) << card.dump();
  for (const json& remote : card["remotes"]) {
    const std::string mac = remote["mac"];
    // Equal sizes alone would let a foreign station take the place of an expected one. Stopping
    // here also keeps rates.at below from throwing on an unknown address.
    ASSERT_EQ(rates.count(mac), 1u) << mac;
    EXPECT_EQ(remote["rateMbps"], rates.at(mac)) << mac;
    EXPECT_EQ(remote["present"], true) << mac;
    EXPECT_EQ(remote["type"], "av");
    // Just the prefix is checked, because the number depends on the order in which devices are
    // named. The first scan test pins the numbers down.
    EXPECT_TRUE(remote["name"].get<std::string>().starts_with("Device ")) << remote["name"];
  }
}

// Mbit/s by station address. The local adapter, ending in 01, is not a remote and has no entry.
const std::map<std::string, int> kHomeRates{
    {"00:B0:52:5C:A0:02", 200}, {"00:B0:52:5C:A0:03", 132}, {"00:B0:52:5C:A0:04", 80}};

// Keyed by address, so two runs compare equal even if they list the stations in a different order.
// Each name must be a string, since converting a null would throw.
std::map<std::string, std::string> namesByMac(const json& card) {
  std::map<std::string, std::string> names;
  for (const json& remote : card["remotes"]) names[remote["mac"]] = remote["name"];
  return names;
}

TEST(CliScan, SimulatedHomeNetworkIsReportedAndRememberedBetweenRuns) {
  WorkFolder work;
  // Both runs use this same command and folder, so the second one starts with the database that
  // the first one saved.
  const std::vector<std::string> scan{kCli, "--simulate", "home-av", "--workdir", work.path(), "scan", "--json"};
  const Finished first = runToEnd(scan);
  ASSERT_EQ(first.status, 0) << first.err;
  const json output = parsed(first);
  expectContractShape(output);
  EXPECT_MATCHES_SCHEMA(first.out);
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
  // These are the first eight digits of the NMK of "HomePlugAV" listed in the keys test below, so
  // finding them would mean that the output contains the network's key.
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
  // Entry i is compared with card i, so the HomePlug 1.0 card has to be reported first.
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
  // One card without settings and no device at all, so the card can be listed but nothing can
  // answer on it.
  std::ofstream(scenario) << R"({"name": "empty", "cards": [{}], "devices": []})";
  const Finished run = runToEnd({kCli, "--simulate", scenario, "--workdir", work.path(), "scan", "--json", "--cycles", "0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no powerline adapter answered"), std::string::npos) << run.err;
  // The document is complete in spite of status 1: the complaint goes to standard error, and
  // standard output still holds JSON that matches the schema.
  const json output = parsed(run);
  EXPECT_MATCHES_SCHEMA(run.out);
  ASSERT_EQ(output["cards"].size(), 1u) << run.out;
  EXPECT_TRUE(output["cards"][0]["local"].is_null());
}

TEST(CliScan, TheWorkingFolderIsThePerUserOneUnlessNamed) {
  // The folder the program starts in, the user's data folder and one chosen by name are kept
  // apart, so each check can tell where the files went.
  WorkFolder current, dataHome, named;
  const std::string perUser = dataHome.path() + "/corvane";
  // `env -C` changes the folder for the program and not for the test itself. Setting
  // CORVANE_WORKDIR here also replaces a value inherited from the tester's environment.
  const Finished run = runToEnd({"env", "-C", current.path(), "XDG_DATA_HOME=" + dataHome.path(), "CORVANE_WORKDIR=",
                                 kCli, "--simulate", "home-av", "scan"});
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(::stat(perUser.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "it holds the device database";
  // The program has to create the folder and these entries by itself, as dataHome starts out
  // empty.
  for (const char* sub : {"/Toolkit", "/Setting", "/Corvane Utility.data"})
    EXPECT_TRUE(std::filesystem::exists(perUser + sub)) << sub;
  EXPECT_TRUE(std::filesystem::is_empty(current.path())) << "the current folder is never written unasked";

  // With both variables given, CORVANE_WORKDIR wins over XDG_DATA_HOME.
  const Finished chosen = runToEnd({"env", "-C", current.path(), "XDG_DATA_HOME=" + dataHome.path(),
                                    "CORVANE_WORKDIR=" + named.path(), kCli, "--simulate", "home-av", "scan"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(std::filesystem::exists(named.database()));
  EXPECT_TRUE(std::filesystem::is_empty(current.path()));
}

TEST(CliScan, CyclesMustBeAWholeNumber) {
  // Text, a negative number, a fraction and a value too large for 32 bits: 99999999999 is about 23
  // times 2^32. The `--cycles=` form keeps "-1" from looking like an option of its own.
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
  // The first two rows share their text and still expect different keys, so the kind must choose
  // the derivation and is not just a label.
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
  // Just the length is checked: 16 hex digits and the newline make 17 characters.
  EXPECT_EQ(hp1.out.size(), 17u) << "8 bytes as hex: " << hp1.out;
}

TEST(CliKeys, WrongArgumentsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // An unknown kind, a missing text and a text too many. The last is refused rather than ignored,
  // so a password with a space has to be passed as one argument.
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
  // Local objects end in reverse order, so the simulator's Child is destroyed before the
  // namespaces it runs in.
  Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--scenario", "home-av"});
  ASSERT_TRUE(sim.started());
  // The scan must wait for this word, or its first frames could be sent before the simulator
  // listens and go unanswered.
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();

  WorkFolder work;
  // The program runs in the card's namespace and the simulator in the peer's, so the veth pair is
  // the link between them.
  const std::vector<std::string> scan{"ip", "netns", "exec", ns.name(), kCli, "--workdir", work.path(),
                                      "scan", "--json", "--card", ns.cardEnd()};
  const Finished first = runToEnd(scan);
  ASSERT_EQ(first.status, 0) << first.err;
  const json output = parsed(first);
  expectContractShape(output);
  ASSERT_EQ(output["cards"].size(), 1u);
  EXPECT_EQ(output["cards"][0]["interface"], ns.cardEnd());
  EXPECT_EQ(output["cards"][0]["mac"], formatMac(VethNamespace::kCardMac));
  // The same expectations as for the network simulated inside the program: going through a real
  // interface must not change the result.
  expectHomeNetwork(output["cards"][0], kHomeRates);

  const Finished second = runToEnd(scan);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(namesByMac(parsed(second)["cards"][0]), namesByMac(output["cards"][0]))
      << "the next run finds the names in the database";
  // The simulator's own exit status is checked too, so a failure on its side does not go
  // unnoticed.
  EXPECT_EQ(sim.stop(), 0) << sim.err();
}

// A copy of the capture helper installed as the package installs it, for a
// group of the test's own: root:<group> 0750 with cap_net_raw alone.
class InstalledHelper {
 public:
  // A bare number is enough, because chown and setpriv accept ids that have no name on the system.
  static constexpr gid_t kGroup = 54321;
  // Differs from kGroup, so this user reaches the helper through the supplementary group or not at
  // all.
  static constexpr uid_t kUser = 65534;  // nobody: no capability, not root
  InstalledHelper() {
    const std::string helper = std::string(CORVANE_BINARY_DIR) + "/libexec/corvane/corvane-capture";
    std::error_code ec;
    // Other users need to pass through the folder to reach the helper, which a folder private to
    // its owner would prevent.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755), ec);
    std::filesystem::copy_file(helper, path(), ec);
    // setcap has to come last, because Linux drops a file's capabilities when its owner changes.
    // The chain stops at the first failing step and leaves ok_ false, for instance without root or
    // on a file system that cannot store capabilities, and the test is then skipped.
    ok_ = !ec && ::chown(path().c_str(), 0, kGroup) == 0 && ::chmod(path().c_str(), 0750) == 0 &&
          std::system(("setcap cap_net_raw+ep " + path() + " 2>/dev/null").c_str()) == 0;
  }
  bool ok() const { return ok_; }
  std::string path() const { return folder_.path() + "/corvane-capture"; }
  // The command prefix that runs a program as nobody, in the helper's group or not.
  std::vector<std::string> asNobody(const std::string& ns, bool inGroup) const {
    // Entering the namespace takes root, so `ip netns exec` stands first and setpriv gives root up
    // behind it. --groups sets the helper's group as the only supplementary one, and
    // --clear-groups leaves none. env comes last and points the program at the copied helper.
    return {"ip", "netns", "exec", ns, "setpriv", "--reuid=" + std::to_string(kUser),
            "--regid=" + std::to_string(kUser), inGroup ? "--groups=" + std::to_string(kGroup) : "--clear-groups",
            "env", "CORVANE_CAPTURE_HELPER=" + path()};
  }

 private:
  TempFolder folder_;
  bool ok_ = false;
};

// head is a copy, so a shared start such as `scan` stays unchanged and can be joined again with
// another folder.
std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(CliScanOverVeth, AGroupMemberScansThroughTheHelperAsRootDoesWithPcap) {
  VethNamespace ns("sh", VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  InstalledHelper helper;
  if (!helper.ok()) GTEST_SKIP() << "no file capabilities in the temporary folder";
  Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--scenario", "home-av"});
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();

  WorkFolder direct, member, outsider;
  // These two folders are used by runs as nobody, who could not write into a folder that mkdtemp
  // made for the test's own user. `direct` is used without a change of user and stays as it is.
  for (const WorkFolder* folder : {&member, &outsider})
    ASSERT_EQ(::chown(folder->path().c_str(), InstalledHelper::kUser, InstalledHelper::kUser), 0);
  // Ends with --workdir and no value on purpose: each run joins its own folder as the last
  // argument.
  const std::vector<std::string> scan{kCli, "scan", "--json", "--card", ns.cardEnd(), "--workdir"};
  const Finished withPcap =
      runToEnd(joined({"ip", "netns", "exec", ns.name(), "env", "CORVANE_CAPTURE=pcap"}, joined(scan, {direct.path()})));
  ASSERT_EQ(withPcap.status, 0) << withPcap.err;
  const Finished throughHelper = runToEnd(joined(helper.asNobody(ns.name(), true), joined(scan, {member.path()})));
  ASSERT_EQ(throughHelper.status, 0) << throughHelper.err;
  // The whole documents must be equal, so the way frames are captured may not show in the output.
  // Each run has an empty folder of its own, so both number their devices from the start.
  EXPECT_EQ(parsed(throughHelper), parsed(withPcap));
  EXPECT_MATCHES_SCHEMA(throughHelper.out);
  expectHomeNetwork(parsed(throughHelper)["cards"][0], kHomeRates);

  // The same user outside the group: mode 0750 gives others no rights, so the helper cannot even
  // be executed.
  const Finished refused = runToEnd(joined(helper.asNobody(ns.name(), false), joined(scan, {outsider.path()})));
  EXPECT_EQ(refused.status, 4) << refused.err;
  // The advice is to join the group and not to run setcap, since the helper already has its
  // capability and the user merely lacks access.
  EXPECT_NE(refused.err.find("sudo adduser $USER corvane"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("no powerline adapter answered"), std::string::npos) << refused.err;
  EXPECT_MATCHES_SCHEMA(refused.out);
  const json output = parsed(refused);
  ASSERT_EQ(output["cards"].size(), 1u) << refused.out;
  EXPECT_EQ(output["cards"][0]["error"], "permission");
  EXPECT_TRUE(output["cards"][0]["local"].is_null());
  struct stat info {};
  EXPECT_NE(::stat(outsider.database().c_str(), &info), 0) << "nothing was scanned, nothing saved";

  // `cards` must come to the same verdict as `scan`: 0 and a null error inside the group, 4 and
  // "permission" outside it.
  for (const bool inGroup : {true, false}) {
    const Finished cards = runToEnd(joined(helper.asNobody(ns.name(), inGroup),
                                           {kCli, "cards", "--json", "--card", ns.cardEnd(), "--workdir", member.path()}));
    EXPECT_EQ(cards.status, inGroup ? 0 : 4) << cards.err;
    EXPECT_MATCHES_SCHEMA(cards.out);
    // Both sides are wrapped in json because nullptr and a string have no common type for the
    // conditional operator.
    EXPECT_EQ(parsed(cards)["cards"][0]["error"], inGroup ? json(nullptr) : json("permission")) << cards.out;
  }
  EXPECT_EQ(sim.stop(), 0) << sim.err();
}

// The lines of /proc/<pid>/status that name capability sets.
std::map<std::string, std::string> capabilitySets(pid_t pid) {
  // When the process is gone the file cannot be opened, no line is read and the map comes back
  // empty.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::map<std::string, std::string> sets;
  std::string line;
  // A line such as `CapEff:` followed by a tab and 0000000000000000 is stored under CapEff with
  // the digits behind the tab. CapBnd is not collected; the bounding set limits what a process can
  // gain, not what it holds.
  while (std::getline(in, line))
    for (const char* name : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
      if (line.rfind(std::string(name) + ":\t", 0) == 0) sets[name] = line.substr(line.find('\t') + 1);
  return sets;
}

TEST(CliScanOverVeth, RootsScanRunsWithoutAnyCapability) {
  VethNamespace ns("sr", VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--scenario", "home-av"});
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();
  WorkFolder work;
  // exec, so that the pid is the program's own.
  Child scan({"ip", "netns", "exec", ns.name(), kCli, "--workdir", work.path(), "scan", "--cycles", "1",
              "--card", ns.cardEnd()});
  ASSERT_TRUE(scan.started());
  // Sixteen hex digits show 64 capability bits, and all of them must be clear in each of the four
  // sets.
  const std::map<std::string, std::string> none{
      {"CapInh", "0000000000000000"}, {"CapPrm", "0000000000000000"},
      {"CapEff", "0000000000000000"}, {"CapAmb", "0000000000000000"}};
  // Starts empty and so differs from `none`, which guarantees at least one look at the process.
  std::map<std::string, std::string> sets;
  // The process begins with root's capabilities and gives them up at a moment the test cannot
  // know, so it is polled: up to 500 passes of 10 ms, about 5 seconds. The loop ends as soon as
  // all four sets are zero.
  for (int pass = 0; pass < 500 && sets != none; ++pass) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sets = capabilitySets(scan.pid());
  }
  EXPECT_EQ(sets, none);
  // The scan must still finish and count three devices, as many as kHomeRates lists, so it has to
  // do its work without the capabilities it gave up.
  EXPECT_EQ(scan.wait(), 0) << scan.err();
  EXPECT_NE(scan.out().find("Powerline devices: 3"), std::string::npos) << scan.out();
  EXPECT_EQ(sim.stop(), 0) << sim.err();
}

}  // namespace
}  // namespace corvane::test
