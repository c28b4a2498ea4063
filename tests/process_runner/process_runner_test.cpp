// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_runner.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A Toolkit folder of small shell scripts standing in for the tools.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-tools-XXXXXX").string();
    // mkdtemp edits its argument in place, hence data() on a non-const string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The default mode makes the script executable; 0644 gives a file that exists but may not be
  // run.
  std::string addTool(const std::string& name, const std::string& body, mode_t mode = 0755) {
    const std::string path = folder_ + "/" + name;
    // The stream is a temporary, closed at the end of this statement. Linux refuses to execute a
    // file that is still open for writing, so it must not live until the run.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), mode);
    return path;
  }
  // A missing file reads as empty text, so a script that never wrote shows up as a failed
  // comparison.
  std::string fileText(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Records every argument on its own line, bracketed, in args.txt.
  void addRecorder(const std::string& name) {
    // The quoted "$@" keeps each argument whole, and an empty one still leaves a visible [] in the
    // file.
    addTool(name, "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"" + folder_ +
                      "/args.txt\"; done\necho recorded");
  }

  std::string folder_;
};

// Quotes, backslashes and shell signs are ordinary characters here. Runs of blanks yield no empty
// arguments, so an empty argument can only be passed through the list form of runProcess.
TEST(SplitArguments, BlanksOnlyNoShellRules) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" -i2 -m", {"-i2", "-m"}},
      {"Perm  00:11:22:33:44:55", {"Perm", "00:11:22:33:44:55"}},
      {"a\tb ", {"a", "b"}},
      {"\"a b\" 'c' d\\ e", {"\"a", "b\"", "'c'", "d\\", "e"}},
      {"$(id) ;x |y", {"$(id)", ";x", "|y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitArguments(c.text), c.arguments) << c.text;
}

TEST_F(ToolkitTest, ArgumentTextReachesTheToolExactlyAndNoShellRunsIt) {
  addRecorder("int6krule");
  const std::string marker = folder_ + "/ran";
  // The name carries .exe although the script has none; the toolkit drops the suffix. The tail of
  // the text offers a shell a substitution, a separator and a wildcard.
  const ProcessRun run = Toolkit(folder_).run(
      "int6krule.exe", " -i2 CAP3 any IPv4SA is 10.0.0.1 add Perm  00:B0:52:00:00:02 $(touch " +
                           marker + ") ;touch " + marker + " '*'");
  ASSERT_TRUE(run.ranToEnd()) << run.error;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "recorded\n");
  EXPECT_EQ(fileText("args.txt"),
            "[-i2]\n[CAP3]\n[any]\n[IPv4SA]\n[is]\n[10.0.0.1]\n[add]\n[Perm]\n"
            "[00:B0:52:00:00:02]\n[$(touch]\n[" + marker + ")]\n[;touch]\n[" + marker +
                "]\n['*']\n");
  // Either touch would have made this file had a shell seen the text.
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ToolkitTest, ArgumentListKeepsBlanksInsideAnArgument) {
  const std::string tool = folder_ + "/tool";
  addRecorder("tool");
  // The list bypasses splitArguments, so the blank stays inside the first argument and the empty
  // one survives.
  const ProcessRun run = runProcess(tool, {"a b", "", "-x"});
  ASSERT_TRUE(run.ranToEnd()) << run.error;
  EXPECT_EQ(fileText("args.txt"), "[a b]\n[]\n[-x]\n");
}

TEST_F(ToolkitTest, OutputAndErrorShareOnePipeAndExitCodeIsKept) {
  addTool("tool", "echo one\necho two >&2\necho three\nexit 3");
  const ProcessRun run = Toolkit(folder_).run("tool", "");
  // A nonzero exit code still counts as having run to the end.
  ASSERT_TRUE(run.ranToEnd()) << run.error;
  // This order can be relied on because both streams go into the same pipe; with two pipes the
  // reader could not tell how the lines interleave.
  EXPECT_EQ(run.output, "one\ntwo\nthree\n");
  EXPECT_EQ(run.exitCode, 3);
}

TEST_F(ToolkitTest, OutputIsCutAt4095AndTheRestIsDrained) {
  // 100,000 bytes, far past the pipe's buffer: the tool must still run to its end.
  addTool("tool", "head -c 50000 /dev/zero | tr '\\0' o\nhead -c 50000 /dev/zero | tr '\\0' e >&2\n"
                  "echo done > \"" + folder_ + "/end.txt\"");
  const ProcessRun run = Toolkit(folder_).run("tool", "");
  ASSERT_TRUE(run.ranToEnd()) << run.error;
  EXPECT_EQ(run.exitCode, 0);
  // The first 50,000 bytes are all 'o' and already exceed the limit, so no 'e' from the error
  // stream may appear: those bytes are read and thrown away.
  EXPECT_EQ(run.output, std::string(kMaxProcessOutput, 'o'));
  // Written after all the output, so it proves that the tool was neither blocked on a full pipe
  // nor ended by a closed one.
  EXPECT_EQ(fileText("end.txt"), "done\n");
}

bool processGone(const std::string& pidText) {
  // Gone, or a zombie waiting for its new parent: either way it no longer runs.
  std::ifstream stat("/proc/" + pidText + "/stat");
  // The stat line starts with the pid, the name in parentheses and a state letter. Splitting at
  // blanks works because the name looked up here, sleep, has none.
  std::string pid, name, state;
  if (!(stat >> pid >> name >> state)) return true;
  return state == "Z" || state == "X";
}

TEST_F(ToolkitTest, ToolThatNeverEndsIsKilledWithItsChildren) {
  // The tool's own child holds the pipe too: killing only the tool would not end the run.
  addTool("int6kstat", "echo started\nsleep 1000 &\necho $! > \"" + folder_ +
                           "/child.pid\"\nwait");
  // The limit of one second is far below the 1000 seconds the child sleeps, and the script's wait
  // keeps the tool itself alive as well.
  const ProcessRun run = Toolkit(folder_).run("int6kstat", " -i1 -m", 1s);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timedOut);
  EXPECT_FALSE(run.ranToEnd());
  // A killed tool has no exit code of its own, so -1 stands in; what it printed before the kill is
  // kept.
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(run.output, "started\n");
  std::string childPid = fileText("child.pid");
  ASSERT_FALSE(childPid.empty());
  // Drops the newline that echo added. With it the /proc path would name nothing, and processGone
  // would report success at once.
  childPid.pop_back();
  // SIGKILL lands at once, but the child's exit is not synchronous with our wait.
  bool gone = false;
  // Polls for at most about five seconds (500 times 10 ms); the assignment inside the condition
  // keeps the last answer for the check below.
  for (int i = 0; i < 500 && !(gone = processGone(childPid)); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "child " << childPid << " still runs";
}

TEST_F(ToolkitTest, ToolsAreFoundInTheToolkitFolderOnly) {
  addTool("int6kstat", "echo hi");
  addTool("plain", "echo hi", 0644);
  fs::create_directory(folder_ + "/folder");
  const Toolkit toolkit(folder_);
  EXPECT_EQ(toolkit.pathOf("int6kstat.exe"), folder_ + "/int6kstat");
  EXPECT_EQ(toolkit.pathOf("int6kstat"), folder_ + "/int6kstat");
  // sh is on the search path of the system, so not finding it shows that only the folder counts.
  // plain lacks the execute bit, folder is no file, "" and ".exe" leave no name, and the rest
  // contain a slash or point upwards.
  for (const char* name : {"pcapdevs.exe", "sh", "plain", "folder", "", ".exe", "..",
                           "../" , "/bin/sh", "sub/int6kstat"}) {
    EXPECT_FALSE(toolkit.pathOf(name)) << name;
  }
  EXPECT_FALSE(Toolkit("").pathOf("sh"));
}

TEST_F(ToolkitTest, MissingToolIsAClearFailure) {
  const ProcessRun run = Toolkit(folder_).run("pcapdevs.exe", "");
  EXPECT_FALSE(run.started);
  EXPECT_FALSE(run.ranToEnd());
  // The message names the tool without its .exe suffix, together with the folder that was
  // searched.
  EXPECT_NE(run.error.find("\"pcapdevs\""), std::string::npos) << run.error;
  EXPECT_NE(run.error.find(folder_), std::string::npos) << run.error;
  EXPECT_FALSE(Toolkit("").run("pcapdevs.exe", "").started);
  // A program that exists but cannot be executed fails to start.
  const ProcessRun broken = runProcess(folder_ + "/nothing-here", {});
  EXPECT_FALSE(broken.started);
  EXPECT_FALSE(broken.error.empty());
}

}  // namespace
}  // namespace corvane
