// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are not what they claim: a FIFO nobody writes, a device, a link
// to /dev/zero, a file far larger than its kind can be. Every read is of a
// regular file of bounded size, so each run ends within its time limit with
// a message naming the file; `report --out` never replaces what is not a
// regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostile_input/programs_run.h"
#include "platform/atomic_file.h"
#include "qos/rule_store.h"
#include "store/preferences.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::test::hostile {
namespace {

namespace fs = std::filesystem;

enum class Kind { Fifo, ZeroLink, Oversized };

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Fifo: return "FIFO";
    case Kind::ZeroLink: return "link to /dev/zero";
    case Kind::Oversized: return "oversized";
  }
  return "";
}

void make(Kind kind, const std::string& path) {
  switch (kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Kind::ZeroLink: fs::create_symlink("/dev/zero", path); break;
    case Kind::Oversized: {
      // Sparse: far past every cap, without the disk space.
      writeBytes(path, {});
      ASSERT_EQ(::truncate(path.c_str(), 64ll << 20), 0);
      break;
    }
  }
}

struct FileCase {
  const char* file;               // in the working folder; "" for none
  std::vector<std::string> args;  // "@" stands for the file's path, "#" for a small regular file
  int status;
  const char* message;
};

// Each file kind the program reads, as each special file.
const FileCase kFileCases[] = {
    {"Corvane Utility.data", {"scan", "--cycles", "0"}, 0, "The device database"},
    {"OUIList.txt", {"scan", "--cycles", "0"}, 0, "The vendor table"},
    {"OEMPrefs.dat", {"scan", "--cycles", "0"}, 0, "The preferences file"},
    {"scenario.json", {"--simulate", "@", "cards"}, 2, "the scenario file"},
    {"image.nvm", {"upgrade-av", "--nvm", "@", "--pib", "@"}, 2, "the firmware image"},
    {"block.pib", {"upgrade-av", "--nvm", "#", "--pib", "@"}, 2, "the parameter block"},
    {"image.img", {"upgrade-turbo", "--img", "@"}, 2, "the Turbo image"},
    {"config.cfg", {"upgrade-turbo", "--img", "#", "--cfg", "@"}, 2, "the Turbo configuration"},
    {"password.txt", {"verify-password", "00:B0:52:5C:A0:02", "--password-file", "@"}, 2, "the password file"},
};

TEST(SpecialFiles, EveryKindOfFileIsReadOnlyWhenRegularAndOfABoundedSize) {
  for (const Kind kind : {Kind::Fifo, Kind::ZeroLink, Kind::Oversized}) {
    for (const FileCase& c : kFileCases) {
      SCOPED_TRACE(std::string(c.file) + " as " + kindName(kind));
      TempFolder work;
      const std::string path = work.file(c.file);
      make(kind, path);
      std::vector<std::string> args = {"--workdir", work.path()};
      if (c.args[0] != "--simulate") args.insert(args.end(), {"--simulate", "home-av"});
      const std::string regular = work.file("regular.bin");
      writeBytes(regular, std::vector<std::uint8_t>(64, 0x5A));
      for (const std::string& arg : c.args) args.push_back(arg == "@" ? path : arg == "#" ? regular : arg);

      const Finished run = runCli(args);
      ASSERT_NE(run.status, kTimedOut) << "hung on the " << kindName(kind);
      EXPECT_EQ(run.status, c.status) << run.err;
      EXPECT_NE(run.err.find(std::string(c.message) + " " + path), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(kind == Kind::Oversized ? "larger than" : "not a regular file"), std::string::npos)
          << run.err;
    }
  }
}

// A rule file is read by the QoS page on the desktop's thread: a FIFO in its
// place must not hold it.
TEST(SpecialFiles, RuleFileThatIsAFifoIsNotRead) {
  TempFolder setting;
  ASSERT_EQ(::mkfifo(setting.file("IPList.txt").c_str(), 0644), 0);
  qos::RuleList list = qos::newRuleList();
  // Before, the open waited for a writer that never came.
  EXPECT_TRUE(qos::loadRuleFile(list, setting.path(), "IPList.txt"));
  EXPECT_EQ(qos::countRuleEntries(list, false), 0);
}

// report --out: a regular file is replaced; a FIFO with a reader and a device
// are written as the streams they are; anything else is refused; none of them
// is ever turned into a regular file.
TEST(ReportTarget, OnlyARegularFileIsReplaced) {
  if (!isRoot()) GTEST_SKIP() << "needs root (mknod)";
  TempFolder work;
  const std::string fifo = work.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string lonelyFifo = work.file("lonely-pipe");
  ASSERT_EQ(::mkfifo(lonelyFifo.c_str(), 0644), 0);
  const std::string null = work.file("null");
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  const std::string full = work.file("full");
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  const std::string linkToNull = work.file("link-to-null");
  fs::create_symlink(null, linkToNull);
  const std::string folder = work.file("folder");
  fs::create_directory(folder);
  const std::string regular = work.file("report.txt");

  struct Case {
    std::string target;
    std::string before;  // shell run first
    int status;
    fs::file_type type;  // of the target afterwards (links followed)
  } cases[] = {
      {regular, "", 0, fs::file_type::regular},
      {fifo, "(cat " + shellQuoted(fifo) + " > " + shellQuoted(work.file("read")) + " &)", 0, fs::file_type::fifo},
      {lonelyFifo, "", 2, fs::file_type::fifo},
      {null, "", 0, fs::file_type::character},
      {linkToNull, "", 0, fs::file_type::character},
      {full, "", 3, fs::file_type::character},
      {folder, "", 2, fs::file_type::directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Finished run = runCli({"--simulate", "home-av", "--workdir", work.path(), "report", "--out", c.target},
                                "", c.before.empty() ? "true" : c.before);
    ASSERT_NE(run.status, kTimedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(fs::status(c.target).type(), c.type);
  }
  EXPECT_TRUE(fs::is_symlink(linkToNull));
  EXPECT_NE(readWhole(regular).find("Device 2"), std::string::npos);
  // The reader of the FIFO got the report.
  for (int i = 0; i < 100 && readWhole(work.file("read")).find("Device 2") == std::string::npos; ++i)
    ::usleep(20000);
  EXPECT_NE(readWhole(work.file("read")).find("Device 2"), std::string::npos);
}

}  // namespace
}  // namespace corvane::test::hostile
