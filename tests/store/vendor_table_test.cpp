// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/vendor_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace corvane::store {
namespace {

// Follows the vendor table from a text line to the name a lookup gives. The fixture tests write a
// small OUIList.txt into a temporary folder, load it and ask for names by prefix; parseVendorLine
// is tried alone on single lines, and the last test loads the shipped file. A prefix that is not
// in the table comes back as "Intellon", so that answer marks a miss in these tests.
constexpr std::uint8_t kNoOui[3] = {0x02, 0x00, 0x00};  // in no table

// Spreads the low 24 bits over the first three bytes, high byte first: 0x0012AB gives
// 00:12:AB:12:34:56.
Mac macWithPrefix(std::uint32_t prefix) {
  return Mac{static_cast<std::uint8_t>(prefix >> 16),
             static_cast<std::uint8_t>(prefix >> 8),
             static_cast<std::uint8_t>(prefix),
             0x12,
             0x34,
             0x56};
}

class VendorTableTest : public ::testing::Test {
 protected:
  std::string vendor(std::uint32_t prefix) const {
    return table.lookupVendor(macWithPrefix(prefix), kNoOui, "Maker");
  }
  test::TempFolder folder;
  VendorTable table;
};

// Short lines: three entries in fewer than 3 x 20 bytes must all be read.
TEST_F(VendorTableTest, FindsFirstMiddleAndLastOfASmallTable) {
  // The lines take 9 + 18 + 11 = 38 bytes, so an entry count guessed as size / 20 would come to 1.
  test::writeText(folder.file("OUIList.txt"), "000001\tA\n0012AB\tBig_Box_Co\nFFFFFE\tZ_Z\n");
  ASSERT_TRUE(table.loadVendorTable(folder.file("OUIList.txt")));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.entries()[1].prefix, 0x0012ABu);
  EXPECT_EQ(vendor(0x000001), "A");
  EXPECT_EQ(vendor(0x0012AB), "Big Box Co");
  EXPECT_EQ(vendor(0xFFFFFE), "Z Z");
  // One below the first entry, one on each side of the middle entry and one above the last: a
  // search that settles for a neighbour fails here.
  for (std::uint32_t unknown : {0x000000u, 0x0012AAu, 0x0012ACu, 0xFFFFFFu})
    EXPECT_EQ(vendor(unknown), "Intellon") << std::hex << unknown;
}

TEST_F(VendorTableTest, MakersOwnPrefixComesFirst) {
  test::writeText(folder.file("OUIList.txt"), "0012AB\tBig_Box_Co\n");
  table.loadVendorTable(folder.file("OUIList.txt"));
  // The table holds this prefix under another name, so the answer "Corvane" shows which of the two
  // wins.
  const std::uint8_t oemOui[3] = {0x00, 0x12, 0xAB};
  EXPECT_EQ(table.lookupVendor(macWithPrefix(0x0012AB), oemOui, "Corvane"), "Corvane");
}

TEST_F(VendorTableTest, TableEndsAtTheFirstLineOfAnotherForm) {
  // A carriage return and an empty line do not end the table. The third entry has a blank in place
  // of the tab and does, so the well-formed 000040 after it is never read.
  test::writeText(
      folder.file("OUIList.txt"),
      "000010\tTen\r\n\n000020\tA_Name_Far_Too_Long\n000030 Two words\n000040\tForty\n");
  table.loadVendorTable(folder.file("OUIList.txt"));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(vendor(0x000010), "Ten");
  // The cut falls just after the third underscore, whose blank stays at the end of the name.
  EXPECT_EQ(vendor(0x000020), "A Name Far ");  // cut to 11 characters
  EXPECT_EQ(vendor(0x000040), "Intellon");
}

TEST_F(VendorTableTest, MissingFileLeavesEveryoneIntellon) {
  EXPECT_FALSE(table.loadVendorTable(folder.file("OUIList.txt")));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(vendor(0x00B052), "Intellon");
}

TEST(VendorLine, ParsesPrefixAndName) {
  // The refused lines lack, in turn, a name, a sixth digit, a valid hex digit and the tab.
  struct Case {
    const char* line;
    bool ok;
    std::uint32_t prefix;
    const char* name;
  } cases[] = {
      {"0012AB\tBig_Box_Co", true, 0x0012AB, "Big Box Co"},
      {"00b052\tatheros", true, 0x00B052, "atheros"},
      {"0012AB\t", false, 0, ""},
      {"0012A\tShort", false, 0, ""},
      {"0012AG\tNotHex", false, 0, ""},
      {"0012ABName", false, 0, ""},
  };
  for (const auto& c : cases) {
    VendorEntry entry;
    EXPECT_EQ(parseVendorLine(c.line, entry), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(entry.prefix, c.prefix) << c.line;
    EXPECT_EQ(entry.name, c.name) << c.line;
  }
}

// The shipped table: every line is read, sorted and unique, so the last
// entries are found too.
TEST(ShippedVendorTable, EveryLineIsReadAndFound) {
  const std::string path = std::string(CORVANE_SOURCE_DIR) + "/data/OUIList.txt";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::size_t lines = 0;
  // Counted apart from the loader, so a load that stops early shows as a smaller size. An empty
  // line would count here but give no entry.
  for (std::string line; std::getline(in, line);) ++lines;

  VendorTable table;
  ASSERT_TRUE(table.loadVendorTable(path));
  ASSERT_EQ(table.size(), lines);
  // Equal counts alone would also hold for a file cut short.
  ASSERT_GT(lines, 30000u);
  const auto& entries = table.entries();
  // Strictly less, so a repeated prefix fails as well as a wrong order.
  for (std::size_t i = 1; i < entries.size(); ++i)
    ASSERT_LT(entries[i - 1].prefix, entries[i].prefix) << "line " << i + 1;
  for (std::size_t i : {std::size_t{0}, entries.size() / 2, entries.size() - 1}) {
    const VendorEntry& entry = entries[i];
    EXPECT_LE(entry.name.size(), kVendorNameLength);
    EXPECT_EQ(table.lookupVendor(macWithPrefix(entry.prefix), kNoOui, ""), entry.name) << i;
  }
}

}  // namespace
}  // namespace corvane::store
