// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "qos/rule_store.h"

namespace corvane::qos {
namespace {

namespace fs = std::filesystem;

// Exercises a list of key=value rules in memory and the text file it is loaded from and saved to.
// Each row of a table replays its steps on a new list, and one parameterised test then compares
// the entries, both counts, the saved text and a reread of that text. Separate tests cover missing
// files and folders, the read limit, replacing a file, a freed list and text formatting. A dropped
// rule stays in the list as a free entry but is not saved, so list and file can differ.
const std::string kFile = "QoS_IP.ini";

class RuleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-qos-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  void writeFile(const std::string& text) const {
    // Binary mode leaves \r\n as it is, which the byte-exact comparisons of the saved text need.
    std::ofstream(folder_ + "/" + kFile, std::ios::binary) << text;
  }
  std::string readFile() const {
    std::ifstream in(folder_ + "/" + kFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
};

// The steps of one case, run on a new list.
struct Load { std::string fileText; };
struct Put { std::string key, value; };
struct Drop { std::string key; };
using Step = std::variant<Load, Put, Drop>;

// expected names the free entries too, in list order, while savedText has a line only for those in
// use.
struct RuleCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<RuleEntry> expected;
  int inUseCount;
  // Counts dropped entries as well, but not a head that never held a rule: a new list has one
  // entry and still counts 0, whereas a dropped "A" counts 1.
  int withFreeCount;
  std::string savedText;
};

const std::string kLongValue(kRuleTextMax - 2, 'v');   // "k=" plus this: a line of 1,023
const std::string kTooLong(kRuleTextMax - 1, 'v');     // a line of 1,024

// A put looks for its key among free entries too: A put, dropped and put again stays one entry. A
// free entry with another key is not reused: with B dropped, C is appended, giving 2 in use, 3
// with the free one, and no line for B in the file. Only a head that was never used is filled in
// place. Loaded lines follow the same rules, so a repeated key keeps one entry with the last
// value. The length limit of a line leaves out its \r\n.
const RuleCase kRuleCases[] = {
    {"NewListHasOneFreeEmptyEntry", {}, {{false, "", ""}}, 0, 0, ""},
    {"LoadTwoLinesHeadTakesFirst",
     {Load{"10.0.0.1=CAP3\r\n10.0.0.2=CAP0\r\n"}},
     {{true, "10.0.0.1", "CAP3"}, {true, "10.0.0.2", "CAP0"}}, 2, 2,
     "10.0.0.1=CAP3\r\n10.0.0.2=CAP0\r\n"},
    {"DroppedLastEntryIsKeptWhenAnotherIsPut",
     {Put{"A", "CAP1"}, Put{"B", "CAP2"}, Drop{"B"}, Put{"C", "CAP3"}},
     {{true, "A", "CAP1"}, {false, "B", "CAP2"}, {true, "C", "CAP3"}}, 2, 3,
     "A=CAP1\r\nC=CAP3\r\n"},
    {"PutDropPutReusesTheEntry",
     {Put{"A", "CAP1"}, Drop{"A"}, Put{"A", "CAP3"}}, {{true, "A", "CAP3"}}, 1, 1, "A=CAP3\r\n"},
    {"PutExistingKeyChangesOnlyItsValue",
     {Put{"A", "CAP1"}, Put{"B", "CAP2"}, Put{"A", "CAP0"}},
     {{true, "A", "CAP0"}, {true, "B", "CAP2"}}, 2, 2, "A=CAP0\r\nB=CAP2\r\n"},
    {"KeysAreCaseSensitive",
     {Put{"aa:bb:cc:dd:ee:ff", "CAP1"}, Put{"AA:BB:CC:DD:EE:FF", "CAP2"}},
     {{true, "aa:bb:cc:dd:ee:ff", "CAP1"}, {true, "AA:BB:CC:DD:EE:FF", "CAP2"}}, 2, 2,
     "aa:bb:cc:dd:ee:ff=CAP1\r\nAA:BB:CC:DD:EE:FF=CAP2\r\n"},
    {"TwoEqualsSplitAtTheFirst", {Load{"k=v=w\r\n"}}, {{true, "k", "v=w"}}, 1, 1, "k=v=w\r\n"},
    {"BlanksBesideEqualsStay", {Load{" k = CAP1 \r\n"}}, {{true, " k ", " CAP1 "}}, 1, 1,
     " k = CAP1 \r\n"},
    {"LinesWithoutEqualsAndEmptyLinesSkippedLastLineUnended",
     {Load{"junk\r\n\r\nA=CAP1\r\nB=CAP2"}}, {{true, "A", "CAP1"}, {true, "B", "CAP2"}}, 2, 2,
     "A=CAP1\r\nB=CAP2\r\n"},
    {"RepeatedKeyInFileKeepsLastValue", {Load{"A=CAP1\r\nA=CAP2\r\n"}}, {{true, "A", "CAP2"}}, 1,
     1, "A=CAP2\r\n"},
    {"LoadAddsToWhatTheListHolds", {Put{"X", "CAP0"}, Load{"A=CAP1\r\n"}},
     {{true, "X", "CAP0"}, {true, "A", "CAP1"}}, 2, 2, "X=CAP0\r\nA=CAP1\r\n"},
    {"DropUnknownKeyChangesNothing", {Put{"A", "CAP1"}, Drop{"Z"}}, {{true, "A", "CAP1"}}, 1, 1,
     "A=CAP1\r\n"},
    {"DropTwiceStaysFree", {Put{"A", "CAP1"}, Drop{"A"}, Drop{"A"}}, {{false, "A", "CAP1"}}, 0,
     1, ""},
    {"PutAfterDroppedHeadAppends", {Put{"A", "CAP1"}, Drop{"A"}, Put{"B", "CAP2"}},
     {{false, "A", "CAP1"}, {true, "B", "CAP2"}}, 1, 2, "B=CAP2\r\n"},
    {"LineOf1023TakenLongerSkipped", {Load{"k=" + kLongValue + "\r\nx=" + kTooLong + "\r\n"}},
     {{true, "k", kLongValue}}, 1, 1, "k=" + kLongValue + "\r\n"},
    {"ValueThatIsNoCodeStoredUnchanged", {Load{"10.0.0.9=cap9\r\n"}}, {{true, "10.0.0.9", "cap9"}},
     1, 1, "10.0.0.9=cap9\r\n"},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing case would be shown as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RuleStoreCases : public RuleFileTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleStoreCases, ListCountsSavedFileAndReread) {
  const RuleCase& c = GetParam();
  RuleList list = newRuleList();
  for (const Step& step : c.steps) {
    if (const auto* load = std::get_if<Load>(&step)) {
      // Written right before its own load, so a Load that follows other steps reads exactly this
      // text.
      writeFile(load->fileText);
      EXPECT_TRUE(loadRuleFile(list, folder_, kFile));
    } else if (const auto* put = std::get_if<Put>(&step)) {
      putRuleEntry(list, put->key, put->value);
    } else {
      // Only Drop is left as an alternative here, so std::get cannot throw.
      dropRuleEntry(list, std::get<Drop>(step).key);
    }
  }
  EXPECT_EQ(list.entries(), c.expected);
  EXPECT_EQ(countRuleEntries(list, false), c.inUseCount);
  EXPECT_EQ(countRuleEntries(list, true), c.withFreeCount);

  // Replaces whatever a Load step left on disk, so the text read next comes from the save alone.
  ASSERT_TRUE(saveRuleFile(list, folder_, kFile));
  EXPECT_EQ(readFile(), c.savedText);
  RuleList reread = newRuleList();
  loadRuleFile(reread, folder_, kFile);
  // Free entries never reach the file, so the reread list is compared with the used ones only, in
  // the same order. After put and drop of A the file is empty, and the reread list has just the
  // blank head, not the old "A".
  std::vector<RuleEntry> inUse;
  for (const RuleEntry& e : list.entries()) {
    if (e.inUse) inUse.push_back(e);
  }
  if (inUse.empty()) inUse.push_back({});  // the new list's free head
  EXPECT_EQ(reread.entries(), inUse);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which binds the name of each case.
INSTANTIATE_TEST_SUITE_P(RuleStore, RuleStoreCases, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuleFileTest, MissingFileIsCreatedEmpty) {
  RuleList list = newRuleList();
  // A missing file is not an error: loading reports success and leaves an empty file behind.
  EXPECT_TRUE(loadRuleFile(list, folder_, kFile));
  EXPECT_TRUE(fs::exists(folder_ + "/" + kFile));
  EXPECT_EQ(fs::file_size(folder_ + "/" + kFile), 0u);
  EXPECT_EQ(list.entries(), std::vector<RuleEntry>{RuleEntry{}});
}

TEST_F(RuleFileTest, MissingSettingFolderLoadsNothingAndWritesNothing) {
  RuleList list = newRuleList();
  // This entry must still be the only one at the end, after two loads that find nothing and two
  // saves that fail.
  putRuleEntry(list, "A", "CAP1");
  const std::string missing = folder_ + "/Setting";
  EXPECT_TRUE(loadRuleFile(list, missing, kFile));
  EXPECT_FALSE(saveRuleFile(list, missing, kFile));
  EXPECT_FALSE(fs::exists(missing));
  // An empty folder path is the missing folder, never the root folder.
  const std::string rootFile = "/" + kFile;
  // The machine may already have such a file, so its presence is noted first and compared
  // afterwards rather than expected to be absent.
  const bool wasThere = fs::exists(rootFile);
  EXPECT_TRUE(loadRuleFile(list, "", kFile));
  EXPECT_FALSE(saveRuleFile(list, "", kFile));
  EXPECT_EQ(fs::exists(rootFile), wasThere);
  EXPECT_EQ(countRuleEntries(list, true), 1);
}

TEST_F(RuleFileTest, OnlyTheFirst16384BytesAreRead) {
  // Filler lines up to 12 bytes before the limit; the next line straddles it.
  const std::string head = "f=" + std::string(kRuleTextMax - 2, 'x') + "\r\n";
  // With the limit of 16,384 this is 16,372. A filler line takes 1,025 bytes, so 15 of them make
  // 15,375; the loop stops while at least 4 bytes remain, room for "g=" and \r\n.
  const std::size_t fillerEnd = kRuleFileReadMax - 12;
  std::string text;
  while (text.size() + head.size() <= fillerEnd - 4) text += head;
  // Fills the gap exactly: 997 bytes are left, so 993 times 'y' plus the 4 others.
  text += "g=" + std::string(fillerEnd - text.size() - 4, 'y') + "\r\n";
  ASSERT_EQ(text.size(), fillerEnd);
  text += "10.0.0.12=CAP3\r\nlate=CAP1\r\n";
  writeFile(text);
  RuleList list = newRuleList();
  loadRuleFile(list, folder_, kFile);
  // All "f" lines share one key and become one entry; "late" lies wholly past the limit and is
  // never seen.
  ASSERT_EQ(list.entries().size(), 3u);
  EXPECT_EQ(list.entries()[1].key, "g");
  EXPECT_EQ(list.entries()[2], (RuleEntry{true, "10.0.0.12", "CA"}));
}

TEST_F(RuleFileTest, SaveReplacesTheWholeFile) {
  // Far longer than the new text, so writing over it without shortening the file would leave old
  // bytes behind.
  writeFile("old=CAP0\r\nother=CAP1\r\n" + std::string(5000, 'z'));
  RuleList list = newRuleList();
  putRuleEntry(list, "10.0.0.1", "CAP2");
  ASSERT_TRUE(saveRuleFile(list, folder_, kFile));
  EXPECT_EQ(readFile(), "10.0.0.1=CAP2\r\n");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

TEST(RuleList, FreedListHoldsNothingAndCanStartAgain) {
  RuleList list = newRuleList();
  putRuleEntry(list, "A", "CAP1");
  putRuleEntry(list, "B", "CAP1");
  freeRuleList(list);
  // Emptier than a new list, which starts with one free head.
  EXPECT_TRUE(list.entries().empty());
  EXPECT_EQ(countRuleEntries(list, true), 0);
  // Dropping from a list without entries has to be harmless; the put that follows creates the
  // first entry again.
  dropRuleEntry(list, "A");
  putRuleEntry(list, "C", "CAP2");
  EXPECT_EQ(list.entries(), (std::vector<RuleEntry>{{true, "C", "CAP2"}}));
}

TEST(FormatText, FormatsAndCutsAt1023Characters) {
  EXPECT_EQ(formatText(" -i%d %s any %s", 2, "CAP3", "IPv4SA"), " -i2 CAP3 any IPv4SA");
  const std::string longText(2000, 'a');
  // The 2,000 characters lose their end, and the result is exactly the first kFormatTextMax of
  // them.
  EXPECT_EQ(formatText("%s", longText.c_str()), longText.substr(0, kFormatTextMax));
}

}  // namespace
}  // namespace corvane::qos
