// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "store/preferences.h"

namespace corvane::store {
namespace {

namespace fs = std::filesystem;

// Checks how preferences are read from and encoded into the fixed-size record of OEMPrefs.dat. The
// fixture gives each of its tests a temporary folder of its own, so a test decides what load()
// finds by calling write() first or not at all. The remaining tests hand bytes straight to
// decodePreferences. One record placed by hand is the reference for both directions, so a mistake
// shared by encoder and decoder cannot cancel itself out.
class PreferencesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/corvane-prefs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  // ASSERT_TRUE needs a void function and, on failure, leaves only this helper: the calling test
  // goes on.
  void write(const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(writeFileAtomically(folder_ + "/OEMPrefs.dat", bytes));
  }
  Preferences load() { return loadPreferences(folder_); }

  std::string folder_;
};

// A record with a distinct value in every field, placed by hand at the
// offsets of the file layout (not through the encoder).
std::vector<std::uint8_t> handBuiltRecord() {
  // The zero fill ends every text below, because text() copies the characters without their
  // terminator.
  std::vector<std::uint8_t> b(kPreferencesFileSize, 0);
  // Lowest byte first: 0x00C0FFEE at offset 6 is laid down as EE FF C0 00.
  auto le = [&b](std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  auto text = [&b](std::size_t at, const char* s) { std::memcpy(&b[at], s, std::strlen(s)); };
  le(0, 45, 4);
  le(4, 2, 2);
  // Four bytes wide but starting at 6, right behind a two-byte value: the layout is packed, with
  // no padding for alignment.
  le(6, 0x00C0FFEE, 4);
  le(10, 16, 2);
  le(12, 20, 2);
  le(14, 0x0707, 2);
  le(16, 1, 2);
  le(18, 11, 2);
  le(20, 0xFFFE, 2);  // -2: a logo may sit off the edge
  le(22, 33, 2);
  le(24, 44, 2);
  le(26, 1, 2);
  le(28, 0, 2);
  le(30, 1, 2);
  le(32, 0x0909, 2);
  text(34, "https://maker.example/");
  text(98, "Acme Powerline");
  // The title field covers 98 to 161, so these three bytes follow it directly and the vendor name
  // starts at 165.
  b[162] = 0x00;
  b[163] = 0x1A;
  b[164] = 0x2B;
  text(165, "Acme Corp");
  text(189, "(c) Acme");
  return b;
}

TEST_F(PreferencesFile, MissingFileGivesTheDefaults) {
  const Preferences p = load();
  EXPECT_STREQ(p.programTitle, "Corvane Utility");
  EXPECT_EQ(p.scanPeriod, 30);
  EXPECT_EQ(p.qualityStyle, 0);
  EXPECT_EQ(p.listTextColour, 0u);
  EXPECT_EQ(p.iconSize, 24);
  EXPECT_EQ(p.diagnosticsLevel, 1);
  EXPECT_EQ(p.reserved14, 1);
  EXPECT_EQ(p.autoScan, 1);
  EXPECT_EQ(p.smallLogoX, 10);
  EXPECT_EQ(p.smallLogoY, 310);
  EXPECT_EQ(p.bigLogoX, 80);
  EXPECT_EQ(p.bigLogoY, 25);
  EXPECT_EQ(p.showRateColumn, 1);
  EXPECT_EQ(p.showQualityColumn, 1);
  EXPECT_EQ(p.twelveHourTime, 1);
  EXPECT_STRNE(p.makerWebAddress, "");
  EXPECT_STRNE(p.noticeText, "");
  EXPECT_STREQ(p.oemVendorName, "");
  // The OR is zero only if all three bytes are.
  EXPECT_EQ(p.oemOui[0] | p.oemOui[1] | p.oemOui[2], 0);
  EXPECT_EQ(p.sortDirection, 1);
  EXPECT_EQ(p.sortColumn, 1);
  EXPECT_FALSE(p.gridLines);
}

TEST_F(PreferencesFile, AFolderNamedLikeTheFileGivesTheDefaults) {
  // The name exists but cannot be read as a file. That has to count as no file; an empty record
  // would give an empty title instead.
  fs::create_directory(folder_ + "/OEMPrefs.dat");
  EXPECT_STREQ(load().programTitle, "Corvane Utility");
}

TEST_F(PreferencesFile, FourByteFileHoldsOnlyTheScanPeriod) {
  // Little-endian 7. Everything behind these bytes decodes as zero and does not fall back to the
  // defaults: iconSize is 0 here, not 24.
  write({7, 0, 0, 0});
  const Preferences p = load();
  EXPECT_EQ(p.scanPeriod, 7);
  EXPECT_EQ(p.diagnosticsLevel, 0);
  EXPECT_EQ(p.autoScan, 0);
  EXPECT_EQ(p.showRateColumn, 0);
  EXPECT_EQ(p.showQualityColumn, 0);
  EXPECT_EQ(p.iconSize, 0);
  EXPECT_TRUE(p.gridLines);
  EXPECT_STREQ(p.programTitle, "");
  // Unlike the zeros above, these two still have the 1 they hold when there is no file.
  EXPECT_EQ(p.sortDirection, 1);
  EXPECT_EQ(p.sortColumn, 1);
}

// The negative cases show that the stored value is taken as signed: read as unsigned, -5 would be
// a huge period and pass the lower limit.
TEST_F(PreferencesFile, ScanPeriodBelowOneBecomesOne) {
  const struct {
    std::int32_t stored;
    std::int32_t loaded;
  } cases[] = {{0, 1}, {-5, 1}, {INT32_MIN, 1}, {1, 1}, {2, 2}};
  for (const auto& c : cases) {
    Preferences p{};
    p.scanPeriod = c.stored;
    write(encodePreferences(p));
    EXPECT_EQ(load().scanPeriod, c.loaded) << c.stored;
  }
}

TEST_F(PreferencesFile, AllZeroRecordGivesEmptyTitleAndNoOptionalParts) {
  write(std::vector<std::uint8_t>(kPreferencesFileSize, 0));
  const Preferences p = load();
  EXPECT_STREQ(p.programTitle, "");
  EXPECT_EQ(p.diagnosticsLevel, 0);
  EXPECT_EQ(p.showRateColumn, 0);
  EXPECT_EQ(p.showQualityColumn, 0);
  EXPECT_EQ(p.twelveHourTime, 0);
  // The one number here that does not stay at its stored zero, since the lower limit for the
  // period applies.
  EXPECT_EQ(p.scanPeriod, 1);
  EXPECT_TRUE(p.gridLines);
}

TEST_F(PreferencesFile, EveryFieldIsReadAtItsOffset) {
  write(handBuiltRecord());
  const Preferences p = load();
  EXPECT_EQ(p.scanPeriod, 45);
  EXPECT_EQ(p.qualityStyle, 2);
  EXPECT_EQ(p.listTextColour, 0x00C0FFEEu);
  EXPECT_EQ(p.iconSize, 16);
  EXPECT_EQ(p.diagnosticsLevel, 20);
  EXPECT_EQ(p.reserved14, 0x0707);
  EXPECT_EQ(p.autoScan, 1);
  EXPECT_EQ(p.smallLogoX, 11);
  // 0xFFFE read as a signed 16-bit value: 65534 - 65536 = -2.
  EXPECT_EQ(p.smallLogoY, -2);
  EXPECT_EQ(p.bigLogoX, 33);
  EXPECT_EQ(p.bigLogoY, 44);
  EXPECT_EQ(p.showRateColumn, 1);
  EXPECT_EQ(p.showQualityColumn, 0);
  EXPECT_EQ(p.twelveHourTime, 1);
  // The reserved values are carried along as well; the byte-for-byte round trip below depends on
  // it.
  EXPECT_EQ(p.reserved32, 0x0909);
  EXPECT_STREQ(p.makerWebAddress, "https://maker.example/");
  EXPECT_STREQ(p.programTitle, "Acme Powerline");
  EXPECT_EQ(p.oemOui[0], 0x00);
  EXPECT_EQ(p.oemOui[1], 0x1A);
  EXPECT_EQ(p.oemOui[2], 0x2B);
  EXPECT_STREQ(p.oemVendorName, "Acme Corp");
  EXPECT_STREQ(p.noticeText, "(c) Acme");
  EXPECT_FALSE(p.gridLines);
}

TEST(PreferencesEncoding, WriterBuildsTheSameBytesAsTheLayout) {
  const std::vector<std::uint8_t> record = handBuiltRecord();
  EXPECT_EQ(encodePreferences(decodePreferences(record)), record);
}

TEST(PreferencesDecoding, TextWithoutTerminatorIsCutInsideItsField) {
  std::vector<std::uint8_t> record = handBuiltRecord();
  std::memset(&record[98], 'T', kProgramTitleSize);  // no NUL before the OUI
  const Preferences p = decodePreferences(record);
  // The last byte of the field is given up for the terminator, so one T is lost.
  EXPECT_EQ(std::string(p.programTitle), std::string(kProgramTitleSize - 1, 'T'));
  // Cutting the title must not put its NUL into the bytes behind the field.
  EXPECT_EQ(p.oemOui[1], 0x1A);
}

// Every prefix of a full record: each field is its full value when the
// prefix holds it and zero otherwise, never a crash or a partial value.
TEST(PreferencesDecoding, EveryShortFileKeepsWholeFieldsOnly) {
  const std::vector<std::uint8_t> record = handBuiltRecord();
  const Preferences full = decodePreferences(record);
  // end is the offset just past the field, so a prefix of n bytes holds it when n >= end:
  // diagnosticsLevel fills bytes 12 and 13, is 0 at n = 13 and 20 at n = 14. The scan period needs
  // its own rule because a missing one loads as 1; the getter maps anything below 2 to 0.
  const struct {
    std::size_t end;
    std::function<long long(const Preferences&)> get;
  } fields[] = {
      {4, [](const Preferences& p) { return p.scanPeriod < 2 ? 0 : p.scanPeriod; }},
      {10, [](const Preferences& p) { return p.listTextColour; }},
      {14, [](const Preferences& p) { return p.diagnosticsLevel; }},
      {22, [](const Preferences& p) { return p.smallLogoY; }},
      {98, [](const Preferences& p) { return p.makerWebAddress[0]; }},
      {162, [](const Preferences& p) { return p.programTitle[0]; }},
      {165, [](const Preferences& p) { return p.oemOui[2]; }},
      {289, [](const Preferences& p) { return p.noticeText[0]; }},
  };
  // Includes both the empty and the complete record. At n = 120 all letters of the title are
  // present, yet its field ends at 162, so the title is still expected to be empty.
  for (std::size_t n = 0; n <= record.size(); ++n) {
    const Preferences p = decodePreferences({record.begin(), record.begin() + n});
    for (const auto& f : fields)
      EXPECT_EQ(f.get(p), n >= f.end ? f.get(full) : 0) << "prefix " << n << " field ending " << f.end;
  }
}

}  // namespace
}  // namespace corvane::store
