// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter log: entries of three lines, a file that settles at 21
// lines, and key bytes never written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/discovery_bench.h"
#include "security/key_setting.h"

namespace corvane::security {
namespace {

// Tests the parameter log through its file alone: image() builds a parameter image whose key bytes
// stand out, appendParameterLog writes it under a temporary folder, and lines() reads the result
// back for comparison. The tests then look at the layout of one entry, at the line count as
// entries pile up, and at which old lines survive an append.
std::vector<std::string> lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A parameter image whose key fields hold 0xA5, the rest its own index.
std::vector<std::uint8_t> image() {
  std::vector<std::uint8_t> bytes(discovery::kParameterImageSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  // Two separate fields, bytes 6 to 13 and 15 to 22. Byte 14 between them keeps its index, so a
  // mask run over both as one block would show.
  for (std::size_t i = 6; i < 14; ++i) bytes[i] = 0xA5;
  for (std::size_t i = 15; i < 23; ++i) bytes[i] = 0xA5;
  return bytes;
}

TEST(ParameterLog, EntryHasTimeEmptyAndDataLineWithTheKeysMasked) {
  discovery::testing::TempDir folder;
  const std::string path = parameterLogPath(folder.path(), "Corvane");
  EXPECT_EQ(path, folder.file("Corvane.log"));
  appendParameterLog(path, kLogSetNek, image());
  const auto written = lines(path);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].rfind("Time ", 0), 0u);
  EXPECT_EQ(written[1], "");
  std::istringstream tokens(written[2]);
  std::string tag;
  tokens >> tag;
  EXPECT_EQ(tag, "**SETNEK**");
  std::vector<std::string> fields;
  for (std::string t; tokens >> t;) fields.push_back(t);
  ASSERT_EQ(fields.size(), discovery::kParameterImageSize) << "masked bytes keep their places";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const bool key = (i >= 6 && i < 14) || (i >= 15 && i < 23);
    // Two hex digits and the terminating null: index 10 gives "0a".
    char expected[3];
    std::snprintf(expected, sizeof expected, "%.2x", static_cast<unsigned>(i));
    EXPECT_EQ(fields[i], key ? "**" : expected) << "byte " << i;
  }
  // Holds while the image has at most 165 bytes, since index 165 would itself print as a5.
  EXPECT_EQ(written[2].find("a5"), std::string::npos);
}

TEST(ParameterLog, SettlesAtTwentyOneLines) {
  discovery::testing::TempDir folder;
  const std::string path = folder.file("Corvane.log");
  std::vector<std::size_t> sizes;
  for (int entry = 0; entry < 10; ++entry) {
    appendParameterLog(path, entry % 3, image());
    sizes.push_back(lines(path).size());
  }
  // Seven entries of three lines reach 21; after that 18 old lines stay and three are added.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 6, 9, 12, 15, 18, 21, 21, 21, 21}));
}

TEST(ParameterLog, KeepsAllOfNineteenLinesAndTheThirdToTwentiethOfMore) {
  // 19 is the longest file kept whole, 20 the shortest that is cut.
  for (const int existing : {19, 20, 30}) {
    discovery::testing::TempDir folder;
    const std::string path = folder.file("Corvane.log");
    {
      // The inner scope closes the stream, so the lines are in the file before the append reads
      // it.
      std::ofstream out(path);
      for (int i = 1; i <= existing; ++i) out << "line " << i << "\n";
    }
    appendParameterLog(path, kLogEeprom, image());
    const auto written = lines(path);
    if (existing < 20) {
      ASSERT_EQ(written.size(), static_cast<std::size_t>(existing) + 3);
      EXPECT_EQ(written.front(), "line 1");
    } else {
      ASSERT_EQ(written.size(), 21u) << existing;
      EXPECT_EQ(written.front(), "line 3");
      // Index 17 is the last old line kept: 3 + 17 = 20.
      EXPECT_EQ(written[17], "line 20");
    }
    EXPECT_EQ(written.back().rfind("**EEPROM**", 0), 0u);
  }
}

}  // namespace
}  // namespace corvane::security
