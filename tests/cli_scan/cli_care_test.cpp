// corvane-cli's link, restart, factory-reset and pib commands on the
// simulated networks, and the newer chips named by scan and report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli_scan/programs.h"
#include "support/temp_folder.h"

namespace corvane::test {
namespace {

using nlohmann::json;

// Runs corvane-cli against simulated networks and checks what it prints, saves and returns. Each
// test owns a TempFolder and gives it to cli, which puts the working folder and the scenario in
// front of the command's own arguments and waits for the program to end. The scenario is a name
// such as home-av or the path of a JSON file, which newerChipScenario writes for a chosen chip.
// Success is status 0, a failed operation 1, and a wrong or unconfirmed request 2.
Finished cli(const TempFolder& folder, const std::string& scenario, std::vector<std::string> args) {
  std::vector<std::string> argv{kCli, "--workdir", folder.path(), "--simulate", scenario};
  argv.insert(argv.end(), args.begin(), args.end());
  return runToEnd(argv);
}

TEST(CliLink, RatesCountersAndCarriersOfEachStationOfTheHomeNetwork) {
  TempFolder folder;
  struct Case {
    const char* mac;
    // Compared with the transmit and receive rates in Mbit/s. The station ending in 03 alone has
    // two different values, so it is the one that would reveal swapped directions.
    double tx, rx;
    int slots;
  } cases[] = {{"00:B0:52:5C:A0:02", 200, 200, 1}, {"00:B0:52:5C:A0:03", 132, 120, 1}, {"00:B0:52:5C:A0:04", 80, 80, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mac);
    const Finished run = cli(folder, "home-av", {"link", c.mac, "--json"});
    // json::parse throws on text that is not JSON, so a failed command has to stop the test here,
    // with the program's own complaint.
    ASSERT_EQ(run.status, 0) << run.err;
    const json link = json::parse(run.out);
    EXPECT_EQ(link["station"], c.mac);
    EXPECT_EQ(link["local"], "00:B0:52:5C:A0:01");
    // The same number returns as the length of the transmit bits, one entry for each carrier, and
    // as the number of CSV rows.
    EXPECT_EQ(link["carriers"]["count"], 1155);
    // The JSON rates are floating-point numbers and may be off by half a megabit, while the text
    // output below must read exactly 132.0 and 120.0.
    EXPECT_NEAR(link["transmit"]["rateMbps"].get<double>(), c.tx, 0.5);
    EXPECT_NEAR(link["receive"]["rateMbps"].get<double>(), c.rx, 0.5);
    EXPECT_EQ(link["transmit"]["slots"], c.slots);
    EXPECT_EQ(link["transmit"]["bits"].size(), 1155u);
    EXPECT_GT(link["transmit"]["averageBits"].get<double>(), 0);
    EXPECT_TRUE(link["counters"]["transmit"].contains("collided"));
  }
  const Finished csv = cli(folder, "home-av", {"link", "00:B0:52:5C:A0:03", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // One header line and 1155 carrier rows, the last one ended by a newline as well, make 1156.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1156);
  // rfind with position 0 can match at the very start alone, so this checks that the output begins
  // with the header and the row of carrier 0.
  EXPECT_EQ(csv.out.rfind("carrier,frequencyMHz,transmitBits,receiveBits\n0,1.8066,", 0), 0u);
  const Finished text = cli(folder, "home-av", {"link", "00:B0:52:5C:A0:03"});
  EXPECT_NE(text.out.find("Transmit: 132.0 Mbit/s"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Receive:  120.0 Mbit/s"), std::string::npos) << text.out;
}

TEST(CliLink, WrongStationsAndArgumentsAreReported) {
  TempFolder folder;
  // A well-formed address that no station has fails at run time with 1. Text that is no address,
  // or two output formats at once, is a wrong command line and gives 2.
  const Finished unknown = cli(folder, "home-av", {"link", "00:B0:52:77:77:77"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no transmit tone map for 00:B0:52:77:77:77"), std::string::npos) << unknown.err;
  EXPECT_EQ(cli(folder, "home-av", {"link", "not-a-mac"}).status, 2);
  EXPECT_EQ(cli(folder, "home-av", {"link", "00:B0:52:5C:A0:02", "--json", "--csv"}).status, 2);
  EXPECT_EQ(cli(folder, "hp1", {"link", "00:0B:3B:4E:10:02"}).status, 1) << "HomePlug 1.0 has no tone maps";
}

TEST(CliCare, RestartAndFactoryResetEndWithTheAdapterAnsweringAgain) {
  TempFolder folder;
  const Finished remote = cli(folder, "private-av", {"restart", "00:B0:52:5C:A0:03"});
  EXPECT_EQ(remote.status, 0) << remote.err;
  // Sending the request is not enough for success: the sentence says that the adapter answers
  // again, so the command has to wait for it.
  EXPECT_NE(remote.out.find("00:B0:52:5C:A0:03 restarted. It answers again"), std::string::npos) << remote.out;
  EXPECT_EQ(cli(folder, "private-av", {"restart"}).status, 0);
  EXPECT_EQ(cli(folder, "private-av", {"restart", "00:B0:52:77:77:77"}).status, 1);

  // Without --yes the command refuses and names the consequence, with the same status as a wrong
  // command line.
  const Finished asked = cli(folder, "private-av", {"factory-reset"});
  EXPECT_EQ(asked.status, 2);
  EXPECT_NE(asked.err.find("leaves your private network"), std::string::npos) << asked.err;
  const Finished reset = cli(folder, "private-av", {"factory-reset", "--yes"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  // The adapter starts on a private network, so the public name shows that the reset took effect
  // and was not merely sent.
  EXPECT_NE(reset.out.find("It is on the public network \"HomePlugAV\"."), std::string::npos) << reset.out;
}

TEST(CliPib, ReadWritesAnOwnerOnlyBlockThatValidatesAndShowDecodesIt) {
  TempFolder folder;
  const std::string out = folder.file("local.pib");
  const Finished read = cli(folder, "private-av", {"pib", "read", "--out", out});
  ASSERT_EQ(read.status, 0) << read.err;
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mask removes the file type bits from st_mode: a regular file with 0100600 compares as
  // 0600, which gives group and others no access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::filesystem::file_size(out), 7992u);

  // A second run decodes the saved file, so what `read` writes is checked against what `show`
  // accepts.
  const Finished shown = cli(folder, "private-av", {"pib", "show", out, "--json"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const json summary = json::parse(shown.out);
  EXPECT_EQ(summary["valid"], true);
  EXPECT_EQ(summary["checksumHolds"], true);
  EXPECT_EQ(summary["mac"], "00:B0:52:5C:A0:01");
  EXPECT_EQ(summary["public"], false);
  EXPECT_EQ(summary["network"], nullptr) << "a private network is not named";
  EXPECT_EQ(summary["manufacturer"], "Corvane Labs simulated adapter");

  // Without --out the block goes into the working folder under the adapter's address and the date.
  ASSERT_EQ(cli(folder, "home-av", {"pib", "read"}).status, 0);
  // The date is not known here, so a prefix has to do: 00:B0:52:5C:A0:01 without its colons, then
  // an underscore. The earlier local.pib lies in the same folder and does not match.
  bool saved = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    saved = saved || entry.path().filename().string().rfind("00B0525CA001_", 0) == 0;
  EXPECT_TRUE(saved);

  // The temporary stream closes at the end of the statement, so the 11 bytes are in the file
  // before the program reads it.
  std::ofstream(folder.file("short.pib")) << "not a block";
  const Finished bad = cli(folder, "home-av", {"pib", "show", folder.file("short.pib")});
  EXPECT_EQ(bad.status, 1);
  // The verdict on a bad block is the result of `show` and goes to standard output, although the
  // status is 1.
  EXPECT_NE(bad.out.find("too short to be a parameter block"), std::string::npos) << bad.out;
  EXPECT_EQ(cli(folder, "home-av", {"pib", "show", folder.file("missing.pib")}).status, 1);
}

// A scenario whose local adapter has a newer chip.
std::string newerChipScenario(const TempFolder& folder, const std::string& chip) {
  // The chip is part of the file name, so several scenarios can lie side by side in one folder.
  const std::string path = folder.file("chip-" + chip + ".json");
  // The device's card 0 refers to the only entry of `cards`, an empty object that sets nothing.
  // json::array spells the lists out because nlohmann reads a braced list of string-keyed pairs as
  // an object.
  std::ofstream(path) << json{{"name", "chip"},
                              {"cards", json::array({json::object()})},
                              {"devices", json::array({{{"family", "av"},
                                                        {"card", 0},
                                                        {"mac", "00:B0:52:5C:D0:01"},
                                                        {"password", "NEWC-HIPS-LOCL-0001"},
                                                        {"chip", chip}}})}}
                             .dump();
  return path;
}

TEST(CliChips, NewerChipsAreNamedByScanAndReport) {
  TempFolder folder;
  // The first text goes into the scenario, the second must come out. QCA7420 and QCA6411 are shown
  // under a double name that covers two chips.
  const std::pair<const char*, const char*> chips[] = {{"AR7400", "AR7400"},
                                                       {"AR6405", "AR6405"},
                                                       {"QCA7420", "QCA7450/QCA7420"},
                                                       {"QCA6411", "QCA6410/QCA6411"},
                                                       {"QCA7000", "QCA7000"}};
  for (const auto& [chip, name] : chips) {
    SCOPED_TRACE(chip);
    const std::string scenario = newerChipScenario(folder, chip);
    // The local adapter is reported even with zero cycles, and it is all this test looks at.
    const Finished scan = cli(folder, scenario, {"scan", "--cycles", "0", "--json"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(json::parse(scan.out)["cards"][0]["local"]["chip"], name);
    const Finished report = cli(folder, scenario, {"report"});
    EXPECT_NE(report.out.find(name), std::string::npos) << report.out;
  }
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

TEST(CliOtherMakers, AStationOnlyTheDiscoverListReportsIsListedWhole) {
  TempFolder folder;
  // The list has to be in the working folder before the scan starts, as the vendor checked below
  // is looked up by address.
  std::filesystem::copy_file(std::string(CORVANE_SOURCE_DIR) + "/data/OUIList.txt", folder.file("OUIList.txt"));
  const Finished scan = cli(folder, "mixed-av", {"scan", "--json"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const json remotes = json::parse(scan.out)["cards"][0]["remotes"];
  ASSERT_EQ(remotes.size(), 4u) << remotes.dump();
  bool found = false;
  for (const json& r : remotes) {
    // The station is picked by address, so its place in the list does not matter. Without `found`,
    // a missing station would skip the checks below and pass.
    if (r["mac"] != "00:1F:3F:7E:00:05") continue;
    found = true;
    EXPECT_EQ(r["present"], true);
    EXPECT_EQ(r["type"], "av");
    EXPECT_EQ(r["vendor"], "AVM GmbH");
    // An unknown version is reported as this word, not as null or a missing field.
    EXPECT_EQ(r["firmware"], "unknown");
  }
  EXPECT_TRUE(found) << remotes.dump();
}

}  // namespace
}  // namespace corvane::test
