// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli set-network, add-device and verify-password as programs: their
// outcomes and exit codes on the built-in simulated networks, and over real
// libpcap against corvane-sim on a veth pair, where the simulated adapters
// keep their keys between runs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <map>

#include "cli_scan/programs.h"
#include "discovery/discovery_bench.h"
#include "support/netns.h"

namespace corvane::test {
namespace {

using nlohmann::json;

using WorkFolder = discovery::testing::TempDir;

TEST(CliPrivate, PrintsTheOutcomesAndFailsUnlessTheyWorked) {
  struct Case {
    const char* scenario;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"home-av", {"set-network", "Corvane Attic", "--local-only"}, 0, "Local network set to 'Corvane Attic'\n", ""},
      {"home-av", {"set-network", "Corvane Attic", "--all"}, 0,
       "All Devices are successfully added to the network.\n", ""},
      {"home-av", {"set-network", "abc", "--all"}, 1, "",
       "The Network Name Entered is Invalid.\nPlease Enter a Network Name between 4 and 24 characters\n"},
      // Real time passes here: a wrong password costs seconds per form, so
      // those cases run against the simulated clock in the other tests.
      {"hp1", {"verify-password", "00:0B:3B:4E:10:02", "HPLC-RMTE-PASS-0002"}, 0, "Password Verified as correct.\n", ""},
      {"hp1", {"verify-password", "00:0B:3B:4E:10:09", "HPLC-RMTE-PASS-0002"}, 1, "",
       "Device was not detected.\nMake sure it is plugged in and try again.\n"},
      {"turbo", {"add-device", "--name", "Den", "--password", "TRBO-RMTE-PASS-0003"}, 0,
       "Device was added to your network.\n", ""},
  };
  // Each run has its own simulated network and folder: they run side by side.
  std::vector<WorkFolder> folders(std::size(cases));
  std::vector<std::future<Finished>> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> argv{kCli, "--simulate", cases[i].scenario, "--workdir", folders[i].path()};
    argv.insert(argv.end(), cases[i].args.begin(), cases[i].args.end());
    runs.push_back(std::async(std::launch::async, [argv] { return runToEnd(argv); }));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Finished run = runs[i].get();
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[1] << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
  }
}

TEST(CliPrivate, WrongCommandLinesAreUsageErrors) {
  const std::vector<std::string> cases[] = {
      {"set-network", "Corvane Attic"},
      {"set-network", "Corvane Attic", "--local-only", "--all"},
      {"set-network", "--all"},
      {"add-device", "--name", "Den"},
      {"verify-password", "not-a-mac", "HPLC-RMTE-PASS-0002"},
      {"verify-password", "00:0B:3B:4E:10:02"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv{kCli, "--simulate", "hp1"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Finished run = runToEnd(argv);
    EXPECT_EQ(run.status, 2) << args[0] << ": " << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// The local card as `scan --json` reports it: network name and the present stations.
struct Seen {
  std::string network;
  std::map<std::string, std::string> present;  // MAC -> name
};

Seen scanOver(const VethNamespace& ns, const WorkFolder& work) {
  const Finished run = runToEnd({"ip", "netns", "exec", ns.name(), kCli, "--workdir", work.path(), "--card",
                                 ns.cardEnd(), "scan", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  const json output = json::parse(run.out, nullptr, false);
  Seen seen;
  if (!output.is_object() || output["cards"].empty()) return seen;
  const json& card = output["cards"][0];
  seen.network = card["network"]["name"];
  for (const json& remote : card["remotes"])
    if (remote["present"] == true) seen.present[remote["mac"]] = remote["name"].is_string() ? remote["name"] : "";
  return seen;
}

TEST(CliPrivateOverVeth, SetNetworkAndAddDeviceChangeTheAdaptersKeys) {
  VethNamespace ns("pv", VethLayout::SeparatePeer);
  CORVANE_REQUIRE_VETH(ns);
  Child sim({"ip", "netns", "exec", ns.peerNamespace(), kSim, "--interface", ns.peerEnd(), "--scenario", "private-av"});
  ASSERT_TRUE(sim.started());
  ASSERT_TRUE(sim.waitForOutput("ready", std::chrono::seconds(10))) << sim.err();
  WorkFolder work;
  auto cli = [&](std::vector<std::string> args) {
    std::vector<std::string> argv{"ip", "netns", "exec", ns.name(), kCli, "--workdir", work.path(), "--card",
                                  ns.cardEnd()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runToEnd(argv);
  };

  // The local adapter alone leaves "Corvane Private": no station is heard any more.
  Finished run = cli({"set-network", "Veth Attic", "--local-only"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Local network set to 'Veth Attic'\n");
  Seen seen = scanOver(ns, work);
  EXPECT_EQ(seen.network, "Veth Attic");
  EXPECT_TRUE(seen.present.empty());

  // One station follows by its password and takes the name given.
  run = cli({"add-device", "--name", "Kitchen", "--password", "DVGH-XSYC-MUFR-TKLB"});
  ASSERT_EQ(run.status, 0) << run.err;
  seen = scanOver(ns, work);
  EXPECT_EQ(seen.present, (std::map<std::string, std::string>{{"00:B0:52:5C:A0:02", "Kitchen"}}));

  // Every device with a password in the database moves on together.
  run = cli({"set-network", "Veth Cellar", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "All Devices are successfully added to the network.\n");
  seen = scanOver(ns, work);
  EXPECT_EQ(seen.network, "Veth Cellar");
  EXPECT_EQ(seen.present, (std::map<std::string, std::string>{{"00:B0:52:5C:A0:02", "Kitchen"}}));
  EXPECT_EQ(sim.stop(), 0) << sim.err();
}

}  // namespace
}  // namespace corvane::test
