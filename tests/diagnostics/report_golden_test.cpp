// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a fixed network against golden files, and the page's lists
// from the same builder: cells per row, technical lines, cards left out,
// cards without a device, rates, and hostMacList.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "diagnostics/report_builder.h"
#include "diagnostics/report_sink.h"
#include "platform/version.h"
#include "report_fixture.h"

namespace corvane::diagnostics::test {
namespace {

// Feeds one fixed ReportNetwork through the report builder and checks what comes out in two forms.
// The golden tests take reportText's output, replace the lines that vary by run or machine, and
// compare the rest with stored files. The list tests call buildReport with a TextSink or a
// ListSink and a fixed host, then look at rows and cells. Building also writes to the network's
// cards, so each build here starts from a network of its own.
const std::string kGoldenFolder = std::string(CORVANE_SOURCE_DIR) + "/tests/diagnostics/golden/";

// Binary mode keeps the line ends exactly as stored. A file that can't be opened reads as an empty
// string, so the comparison with a report then fails instead of the reader.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines that depend on the time and the computer become placeholders.
std::string withPlaceholders(const std::string& report, const store::Preferences& preferences) {
  // The title comes from the preferences, so its prefix has to be built at run time. The four
  // spaces tie it to the version line and leave other lines that begin with the title alone.
  const std::string title = std::string(preferences.programTitle) + "    ";
  const std::pair<std::string, std::string> variable[] = {
      {"Diagnostics Report:\t\t\t\t\t", "<time>"}, {"Computer network name: ", "<computer>"},
      {"User name: ", "<user>"},                   {"Microprocessor: ", "<processor>"},
      {"OS Platform: ", "<system>"},               {title, "<version>"},
      {kReleasedPrefix, "<date>"}};
  std::string out;
  const std::vector<std::string> lines = linesOf(report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // The prefix stays and everything after it goes, so "User name: ann" becomes "User name:
    // <user>". A changed label still shows up as a difference from the golden file.
    for (const auto& [prefix, placeholder] : variable)
      if (line.starts_with(prefix)) line = prefix + placeholder;
    // Line ends go between lines only. One after the last line would add a character that the
    // report doesn't have, and the comparison is exact.
    out += line + (i + 1 < lines.size() ? "\n" : "");
  }
  return out;
}

// Compares with the golden file; CORVANE_UPDATE_GOLDEN=1 rewrites it instead.
void expectGolden(const std::string& actual, const std::string& name) {
  const std::string path = kGoldenFolder + name;
  // Only the exact value 1 rewrites. When the variable is unset or holds anything else, the test
  // compares.
  if (const char* update = std::getenv("CORVANE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, readText(path)) << "golden file " << path;
}

TEST(ReportGolden, FixedNetworkAtBothLevels) {
  // Each level has its own golden file, report_level1.txt and report_level2.txt, because level 2
  // adds technical lines.
  for (const int level : {1, 2}) {
    ReportNetwork network(level);
    ReportInput input = network.input();
    const HostInfo host = currentHostInfo("/proc/self/exe");
    // The real host and the current time can be used here because withPlaceholders takes out the
    // lines they change.
    const std::string report = reportText(input, host, std::time(nullptr));
    expectGolden(withPlaceholders(report, network.preferences), "report_level" + std::to_string(level) + ".txt");
  }
}

TEST(ReportGolden, HostLinesHaveTheirForm) {
  ReportNetwork network;
  ReportInput input = network.input();
  // A fixed time lets the first line be checked literally. The host is still the real one, so its
  // lines can only be checked by pattern.
  const std::string report = reportText(input, currentHostInfo("/proc/self/exe"), kReportTime);
  EXPECT_TRUE(report.starts_with("Diagnostics Report:\t\t\t\t\tFri Dec 18 16:05:09 2026\n\nUtility released " +
                                std::string(kReleaseDate) + "\n"));
  // The leading line end in each pattern pins it to the start of a line, since regex_search would
  // otherwise match in the middle of one. The computer name needs at least one character, while
  // the user name may be empty; both stop at 79.
  const std::regex forms[] = {std::regex("\nComputer network name: [^\n]{1,79}\n"),
                              std::regex("\nUser name: [^\n]{0,79}\n"), std::regex("\nMicroprocessor: [0-9]+\n"),
                              std::regex("\nOS Platform: [^ \n]+   V[0-9]+\\.[0-9]+, Build [0-9]+\n \n"),
                              std::regex("\nCorvane Utility    [0-9]+\\.[0-9]+\\.[0-9]+\n"),
                              std::regex("\nLibrary: libpcap       \n")};
  for (const std::regex& form : forms) EXPECT_TRUE(std::regex_search(report, form)) << report;
}

// The lists hold the same lines as the file, with each cell in its column.
TEST(ReportLists, RowsMatchTheFileAndHaveTheirCells) {
  struct Case {
    int level;
    std::size_t cells;
  };
  // A history row has 8 cells at level 1 and 14 at level 2.
  for (const Case c : {Case{1, 8}, Case{2, 14}}) {
    ReportNetwork network(c.level);
    ReportInput textInput = network.input();
    TextSink text;
    buildReport(textInput, fixedHost(), text);
    // A second network, because the first build has already changed the cards of the other one.
    ReportNetwork listNetwork(c.level);
    ReportInput listInput = listNetwork.input();
    ListSink lists;
    buildReport(listInput, fixedHost(), lists);

    const ReportLists& shown = lists.lists();
    ASSERT_EQ(shown.history.size(), 4u) << "level " << c.level;
    for (const ListRow& row : shown.history) EXPECT_EQ(row.size(), c.cells) << row[0];
    std::vector<std::string> historyNames;
    for (const ListRow& row : shown.history) historyNames.push_back(row[0]);
    EXPECT_EQ(historyNames, (std::vector<std::string>{"Living Room", "Study", "Garage", "Attic"}));

    // The file's system part, line by line, is the system list.
    std::vector<std::string> fileLines = linesOf(text.text());
    fileLines.erase(fileLines.begin());  // the text starts with a line end
    std::vector<std::string> systemRows;
    for (const ListRow& row : shown.system) {
      // System rows are whole lines in a single cell, which is what lets them be compared with
      // lines of the file.
      ASSERT_EQ(row.size(), 1u);
      systemRows.push_back(row[0]);
    }
    // Keeps the iterator range in the next check inside fileLines. Only this leading part is
    // compared; the text may go on after it.
    ASSERT_LE(systemRows.size(), fileLines.size());
    EXPECT_EQ(systemRows, std::vector<std::string>(fileLines.begin(), fileLines.begin() + systemRows.size()));

    const bool technical = c.level >= 2;
    const auto has = [&](const std::string& start) {
      return std::any_of(systemRows.begin(), systemRows.end(), [&](const std::string& r) { return r.starts_with(start); });
    };
    // Comparing with technical checks both ways: the line must be there at level 2 and must be
    // missing at level 1.
    EXPECT_EQ(has("   Reads: 0 (0 KB), Writes: 0 (0 KB)"), technical);
    EXPECT_EQ(has("   Drops = 7, Fails = 3, Highest = 200.00 Mbps. Lowest = 80.00 Mbps"), technical);
    EXPECT_EQ(has("   Vendor: Corvane Turbo, Product: PowerLink 85."), technical);
  }
}

TEST(ReportLists, CardsWithoutAddressOrDevice) {
  ReportNetwork network;
  ReportInput input = network.input();
  ListSink lists;
  const std::vector<std::string> hostMacs = buildReport(input, fixedHost(), lists);
  std::vector<std::string> rows;
  for (const ListRow& row : lists.lists().system) rows.push_back(row[0]);

  // Card 2's device address was never learnt: no line, and it is not present any more.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("02:43:56:53:00:02") != std::string::npos; }), 0);
  // card() counts from zero, so card(1) is the report's card 2. The build itself clears the flag.
  EXPECT_EQ(network.card(1).localPresent, 0);
  // Card 3's device is gone: its card line, the notice, an empty line.
  const auto gone = std::find(rows.begin(), rows.end(), "On NIC #3 MAC = 02:43:56:53:00:03");
  ASSERT_NE(gone, rows.end());
  // gone[1] and gone[2] are read below, so the card line and two more rows must exist.
  ASSERT_GE(rows.end() - gone, 3);
  EXPECT_EQ(gone[1], "   No HomePlug Device Connected");
  EXPECT_EQ(gone[2], "");
  // The unnamed AV network got its public name.
  EXPECT_EQ(discovery::fixedText(network.card(0).networkName), "HomePlugAV");
  // Cards 2 and 3 are left out because neither ended up with a usable device; the others keep
  // their card order.
  EXPECT_EQ(hostMacs, (std::vector<std::string>{"02:43:56:53:00:01", "02:43:56:53:00:04", "02:43:56:53:00:05"}));
}

TEST(ReportLists, RateCells) {
  ReportNetwork network;
  ReportInput input = network.input();
  ListSink lists;
  buildReport(input, fixedHost(), lists);
  const std::vector<ListRow>& history = lists.lists().history;
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[0][3], "85");  // 85.3 Mbps
  EXPECT_EQ(history[1][3], "05");
  EXPECT_EQ(history[2][3], "?");

  // The rate is cut to whole Mbps, not rounded, and padded to two digits: 199.99 gives "199" and 5
  // gives "05". Only a rate of exactly 0 means unknown, so 0.5 gives "00" and not "?".
  const std::pair<double, const char*> cases[] = {{85.3, "85"}, {5, "05"}, {0, "?"}, {0.5, "00"}, {132, "132"}, {199.99, "199"}};
  for (const auto& [mbps, shown] : cases) EXPECT_EQ(rateCell(mbps), shown) << mbps;
}

}  // namespace
}  // namespace corvane::diagnostics::test
