// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli report as a program on the built-in simulated home network.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_scan/programs.h"
#include "report_fixture.h"
#include "support/temp_folder.h"

namespace corvane::diagnostics::test {
namespace {

using corvane::test::kCli;
using corvane::test::readWhole;
using corvane::test::runToEnd;

// Searched for as plain text in the written report; a hit on one of them fails the first test.
const char* const kHomePasswords[] = {"KQWJ-RMTB-HZEX-PLNA", "DVGH-XSYC-MUFR-TKLB", "NBZE-WQJA-LHPT-CVRY",
                                      "SFMU-KDXN-GAWE-ZJHQ"};

TEST(CliReport, WritesTheReportOfTheSimulatedHomeNetwork) {
  corvane::test::TempFolder work;
  const std::string out = work.file("report.txt");
  // If the program cannot be started, the status is -1, so the assert stops the test before the
  // file is read.
  const auto run = runToEnd({kCli, "--simulate", "home-av", "--workdir", work.file(""), "report", "--out", out});
  ASSERT_EQ(run.status, 0) << run.err;
  // With --out the report goes to the file alone, so standard output has to stay empty.
  EXPECT_TRUE(run.out.empty());
  const std::string report = readWhole(out);
  EXPECT_TRUE(report.starts_with("Diagnostics Report:\t\t\t\t\t"));
  // The leading line break pins the adapter to the start of a line, and its device has to follow
  // on the very next one.
  EXPECT_NE(report.find("\nOn NIC #1 MAC = 02:43:56:53:00:01\n   HomePlug Device #1 MAC = 00:B0:52:5C:A0:01\n"),
            std::string::npos)
      << report;
  const std::vector<std::string> lines = linesOf(report);
  int devices = 0;
  for (const std::string& line : lines) {
    if (!line.starts_with("Device ")) continue;
    ++devices;
    // Seven tabs make eight cells, so a lost or an extra column shows up here.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
    // The tabs on both sides make this match a whole cell, not a part of a longer one.
    EXPECT_NE(line.find("\t--- not entered ---\t"), std::string::npos) << line;
    EXPECT_NE(line.find("\tHomePlugAV\t"), std::string::npos) << line;
  }
  // Without this count the loop would also pass on a report that has no device lines at all.
  EXPECT_EQ(devices, 3);
  for (const char* password : kHomePasswords) EXPECT_EQ(report.find(password), std::string::npos);

  // Without --out it goes to standard output; the records are kept between runs.
  const auto again = runToEnd({kCli, "--simulate", "home-av", "--workdir", work.file(""), "report"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("\nDevice 2\t00:B0:52:5C:A0:02\t"), std::string::npos) << again.out;
}

TEST(CliReport, FailuresAndWrongArguments) {
  corvane::test::TempFolder work;
  // Nothing creates the folder "missing" inside the work folder, so the output file cannot be
  // opened.
  const auto unwritable = runToEnd({kCli, "--simulate", "home-av", "--workdir", work.file(""), "report", "--out",
                                    work.file("missing/report.txt")});
  EXPECT_EQ(unwritable.status, 3);  // its own status: the report was made but not written
  EXPECT_NE(unwritable.err.find("the report could not be written to"), std::string::npos) << unwritable.err;

  // A stray word after the command is an error of usage, told apart from the failed write by
  // status 2 instead of 3.
  const auto extra = runToEnd({kCli, "--simulate", "home-av", "--workdir", work.file(""), "report", "extra"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_NE(extra.err.find("unexpected argument \"extra\""), std::string::npos) << extra.err;
}

}  // namespace
}  // namespace corvane::diagnostics::test
