// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged device databases: nothing of the user's is lost without a word.
// The file that could not be read whole is kept aside, owner-only and byte
// for byte; the user is told where and how many records were taken; the
// records before the damage are taken and saved again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostile_input/programs_run.h"
#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "qos/qos_engine.h"
#include "store/database.h"
#include "store/preferences.h"
#include "support/temp_folder.h"

namespace corvane::test::hostile {
namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kNames[] = {"Kitchen", "Office", "Attic"};
constexpr int kRecords = 3;

Mac recordMac(int i) { return Mac{0x00, 0xB0, 0x52, 0x5C, 0xA0, static_cast<std::uint8_t>(i + 2)}; }

// The database of three named records, as the program saves it.
Bytes savedDatabase(const std::string& path) {
  ScriptedUserInterface quiet;
  store::DeviceDatabase db(path, quiet);
  for (int i = 0; i < kRecords; ++i) {
    store::DeviceRecord record;
    record.recordMac = recordMac(i);
    discovery::setFixedText(record.recordName, kNames[i]);
    db.appendRecord(record);
  }
  auto cards = std::make_unique<discovery::CardNetworks>();
  EXPECT_EQ(db.saveDatabase(0, *cards), store::SaveResult::Saved);
  Bytes bytes;
  EXPECT_TRUE(readWholeFile(path, bytes));
  return bytes;
}

void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::filesystem::path> keptCopies(const TempFolder& folder, const std::string& base) {
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    if (entry.path().filename().string().starts_with(base + ".damaged-")) kept.push_back(entry.path());
  return kept;
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
  int taken;  // the records before the damage
};

const Damage kDamages[] = {
    {"version 305", [](Bytes& b) { putLe32(b, 0, 305); }, 0},
    {"version -1", [](Bytes& b) { putLe32(b, 0, 0xFFFFFFFF); }, 0},
    {"count -1", [](Bytes& b) { putLe32(b, store::kRecordCountOffset, 0xFFFFFFFF); }, kRecords},
    {"count 2^31-1", [](Bytes& b) { putLe32(b, store::kRecordCountOffset, 0x7FFFFFFF); }, kRecords},
    {"count 101", [](Bytes& b) { putLe32(b, store::kRecordCountOffset, 101); }, kRecords},
    {"cut inside record 3",
     [](Bytes& b) { b.resize(store::kRecordsOffset + 2 * store::kDeviceRecordSize + 50); }, 2},
    {"larger than a database can be", [](Bytes& b) { b.resize(b.size() + (1u << 20), 0xEE); }, 0},
};

TEST(DamagedDatabase, IsKeptAsideTheUserIsToldAndTheWholeRecordsBeforeTheDamageAreTaken) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    TempFolder folder;
    const std::string path = folder.file("Corvane Utility.data");
    Bytes damaged = savedDatabase(path);
    damage.apply(damaged);
    writeBytes(path, damaged);

    ScriptedUserInterface ui;
    store::DeviceDatabase db(path, ui);
    std::int32_t card = 0;
    auto cards = std::make_unique<discovery::CardNetworks>();
    EXPECT_NE(db.loadDatabase(card, *cards), store::LoadResult::Loaded);

    ASSERT_EQ(db.recordCount(), damage.taken);
    for (int i = 0; i < damage.taken; ++i) EXPECT_EQ(discovery::fixedText(db.record(i).recordName), kNames[i]);

    const auto kept = keptCopies(folder, "Corvane Utility.data");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readBytes(kept[0].string()), damaged) << "kept byte for byte";
    struct stat info {};
    ASSERT_EQ(::stat(kept[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "device passwords stay owner-only";

    const auto messages = ui.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("kept in " + kept[0].string()), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find(std::to_string(damage.taken) + " device record"), std::string::npos)
        << messages[0].text;

    // The records taken are what the next save keeps; the copy stays beside it.
    if (damage.taken > 0) {
      ASSERT_EQ(db.saveDatabase(card, *cards), store::SaveResult::Saved);
      ScriptedUserInterface quiet;
      store::DeviceDatabase reloaded(path, quiet);
      EXPECT_EQ(reloaded.loadDatabase(card, *cards), store::LoadResult::Loaded);
      EXPECT_EQ(reloaded.recordCount(), damage.taken);
      EXPECT_EQ(readBytes(kept[0].string()), damaged);
    }
  }
}

// The same through the command line: the message reaches standard error and
// the run still succeeds with the records that were whole.
TEST(DamagedDatabase, ScanSaysOnStandardErrorWhatWasKeptAndWhere) {
  TempFolder work;
  const std::string path = work.file("Corvane Utility.data");
  Bytes damaged = savedDatabase(path);
  damaged.resize(store::kRecordsOffset + 2 * store::kDeviceRecordSize + 50);
  writeBytes(path, damaged);

  const Finished scan = runCli({"--simulate", "home-av", "--workdir", work.path(), "scan", "--json"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const auto kept = keptCopies(work, "Corvane Utility.data");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(scan.err.find(kept[0].string()), std::string::npos) << scan.err;
  EXPECT_NE(scan.out.find("\"name\":\"Kitchen\""), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("\"name\":\"Office\""), std::string::npos) << scan.out;
}

// A save killed midway leaves its temporary file (passwords inside); the next
// start removes it, but never that of a save still running.
TEST(InterruptedSave, LeftoversOfADeadWriterAreRemovedAtTheNextStart) {
  TempFolder work;
  const std::string path = work.file("Corvane Utility.data");
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string leftover = path + ".tmp-" + std::to_string(dead) + "-Ab12Cd";
  const std::string running = path + ".tmp-" + std::to_string(::getpid()) + "-Xy34Zw";
  const std::string unrelated = path + ".notes";
  for (const std::string& name : {leftover, running, unrelated}) writeBytes(name, Bytes(132 * 1024, 0x50));

  const Finished scan = runCli({"--simulate", "home-av", "--workdir", work.path(), "scan", "--cycles", "0"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
}

// The same for every other file saved whole: its next start or its next save
// removes the leftovers of a killed save of that file, and only those.
TEST(InterruptedSave, EveryFileSavedWholeRemovesItsOwnLeftoversOnly) {
  const auto startQosEngine = [](const std::string& work, const std::string&) {
    ScriptedUserInterface ui;
    qos::QosServices services;
    services.settingFolder = work;
    services.ui = &ui;
    qos::QosEngine engine(services);
  };
  struct Case {
    const char* what;
    const char* file;  // in the working folder
    std::function<void(const std::string& work, const std::string& path)> run;
  } cases[] = {
      {"report, at its next save", "report.txt",
       [](const std::string& work, const std::string& path) {
         const Finished run = runCli({"--simulate", "home-av", "--workdir", work, "report", "--out", path});
         EXPECT_EQ(run.status, 0) << run.err;
       }},
      {"parameter-block backup, at its next save", "backup.pib",
       [](const std::string& work, const std::string& path) {
         const Finished run = runCli({"--simulate", "home-av", "--workdir", work, "pib", "read", "--out", path});
         EXPECT_EQ(run.status, 0) << run.err;
       }},
      // Each backup gets a name of its own (the device and the day): the next backup removes
      // the leftovers of every earlier one.
      {"parameter-block backup of another day, at the next backup", "00B0525CA001_2026-12-01.PIB",
       [](const std::string& work, const std::string&) {
         const Finished run = runCli({"--simulate", "home-av", "--workdir", work, "pib", "read"});
         EXPECT_EQ(run.status, 0) << run.err;
       }},
      {"IP rule file, at the next start of the QoS engine", qos::kIpRuleFile, startQosEngine},
      {"MAC rule file, at the next start of the QoS engine", qos::kMacRuleFile, startQosEngine},
  };
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder work;
    const std::string path = work.file(c.file);
    const std::string leftover = path + ".tmp-" + std::to_string(dead) + "-Ab12Cd";
    const std::string running = path + ".tmp-" + std::to_string(::getpid()) + "-Xy34Zw";
    // Another file's leftover, and names that only look like one.
    const std::string otherFile = work.file("other.txt.tmp-" + std::to_string(dead) + "-Qr56St");
    const std::string notOurs = path + ".tmp-" + std::to_string(dead) + "-toolong7";
    for (const std::string& name : {leftover, running, otherFile, notOurs})
      writeBytes(name, Bytes(1024, 0x50));

    c.run(work.path(), path);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(otherFile));
    EXPECT_TRUE(std::filesystem::exists(notOurs));
  }
}

// A maker's title is a name, never a path: the files named after it stay in the working folder.
TEST(MakerTitle, FilesNamedAfterItStayInTheWorkingFolder) {
  TempFolder outer;
  const std::filesystem::path work = std::filesystem::path(outer.path()) / "work";
  std::filesystem::create_directory(work);
  for (const char* title : {"../Escaped", "sub/../../Escaped", "/tmp/Escaped"}) {
    SCOPED_TRACE(title);
    store::Preferences preferences = store::defaultPreferences();
    store::setText(preferences.programTitle, title);
    writeFileAtomically((work / store::kPreferencesFileName).string(), store::encodePreferences(preferences));
    const Finished scan = runCli({"--simulate", "home-av", "--workdir", work.string(), "scan"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    const std::filesystem::path made = work / store::databaseFileName(title);
    EXPECT_EQ(made.parent_path(), work);
    EXPECT_TRUE(std::filesystem::exists(made)) << made;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(outer.path()) / "Escaped.data"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/Escaped.data"));
  }
}

}  // namespace
}  // namespace corvane::test::hostile
