// SPDX-License-Identifier: GPL-3.0-or-later
// The real `corvane` program, started twice: the second copy is refused with
// its message while the first runs, and a new start works once the first has
// been killed. Message boxes go to standard error (CORVANE_SCRIPTED_UI=1).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "store/preferences.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process and judges it from outside, by its exit status, its
// output, the lock it holds and what /proc says of it. Each Program test has a fresh folder that
// serves as working, home and runtime folder, so the copies it starts compete for one lock.
// Children are listed in running_ from start until they are reaped, and TearDown kills whatever is
// still listed. The option checks need no folder and go through a shell instead.
const std::string kProgram = std::string(CORVANE_BINARY_DIR) + "/ui/corvane";

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " not built";
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/corvane-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directory(folder_ + "/run", ec_);
    // The XDG rules ask that a runtime folder be open to its owner alone.
    fs::permissions(folder_ + "/run", fs::perms::owner_all, ec_);
    corvane::store::Preferences p = corvane::store::defaultPreferences();
    corvane::store::setText(p.programTitle, "Acme Link");
    // The title stored here is the one the refused copy must show in its message.
    ASSERT_TRUE(corvane::writeFileAtomically(folder_ + "/OEMPrefs.dat", corvane::store::encodePreferences(p)));
  }
  void TearDown() override {
    for (pid_t pid : running_) {
      // Killing and then reaping ensures that no child is still writing when the folder is
      // removed.
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    // The folder name is still empty when SetUp skipped, since TearDown runs even then.
    if (!folder_.empty()) fs::remove_all(folder_, ec_);
  }

  // Starts the program in the test's folder; its standard error goes to a file.
  pid_t start(const std::string& errorFile, const std::vector<std::string>& moreEnv = {}) {
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "CORVANE_SCRIPTED_UI=1",
                                    "XDG_RUNTIME_DIR=" + folder_ + "/run", "HOME=" + folder_,
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), moreEnv.begin(), moreEnv.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change or go away before execve.
    // The list is built before the fork, so the child has nothing to allocate.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kProgram;
    char* argv[] = {program.data(), nullptr};
    // Close-on-exec applies to this descriptor only; the copy dup2 makes on standard error lacks
    // the flag and stays open in the program.
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = fork();
    if (pid == 0) {
      // _exit leaves the buffers and exit handlers inherited from the test process alone, where
      // exit would run them a second time.
      if (chdir(folder_.c_str()) != 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    close(err);
    running_.push_back(pid);
    return pid;
  }

  // Whether the process holds the flock on the lock file (read from
  // /proc/locks, so that looking does not take the lock itself).
  bool holdsLock(pid_t pid) const {
    struct stat info {};
    if (stat((folder_ + "/run/corvane.lock").c_str(), &info) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
      std::istringstream in(line);
      std::string id, type, advisory, mode, owner, device;
      in >> id >> type >> advisory >> mode >> owner >> device;
      // The field reads major:minor:inode, so "08:01:5678" yields "5678".
      const auto inode = device.substr(device.rfind(':') + 1);
      if (type == "FLOCK" && owner == std::to_string(pid) && inode == std::to_string(info.st_ino))
        return true;
    }
    return false;
  }

  // Waits until the program holds the lock; false if it ended first.
  bool waitUntilRunning(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (holdsLock(pid)) return true;
      // With WNOHANG the call gives 0 while the child runs and its pid once it has ended. That
      // also reaps it, so the pid must leave running_, or TearDown would signal a number the
      // system may have given to another process.
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        std::erase(running_, pid);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Time ran out: the child may still be running and stays listed for TearDown.
    return false;
  }

  int waitForExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::erase(running_, pid);
    // Death by a signal gives -1, which no exit status from 0 to 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void killProgram(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::erase(running_, pid);
  }

  static std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string folder_;
  std::error_code ec_;
  std::vector<pid_t> running_;
};

TEST_F(Program, SecondCopyIsRefusedAndANewStartRunsAfterTheFirstWasKilled) {
  const pid_t first = start(folder_ + "/first.err");
  ASSERT_TRUE(waitUntilRunning(first)) << contents(folder_ + "/first.err");

  const pid_t second = start(folder_ + "/second.err");
  EXPECT_EQ(waitForExit(second), 0);
  EXPECT_NE(contents(folder_ + "/second.err")
                .find("[Attention!] (error) Acme Link is already running.\nOnly one copy can run at a time."),
            std::string::npos)
      << contents(folder_ + "/second.err");
  EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);  // the first copy is undisturbed
  EXPECT_TRUE(holdsLock(first));

  killProgram(first);
  // SIGKILL gives the first copy no chance to tidy up, so its lock file is still there. The kernel
  // dropped the lock itself, and that alone must be enough for a new start.
  const pid_t third = start(folder_ + "/third.err");
  EXPECT_TRUE(waitUntilRunning(third)) << contents(folder_ + "/third.err");
  EXPECT_EQ(contents(folder_ + "/third.err").find("already running"), std::string::npos);
}

TEST(ProgramOptions, HelpVersionAndUnknownOptionsAnswerWithoutAWindow) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " not built";
  // No display is needed: the options are answered before Qt starts.
  const struct {
    const char* options;
    int status;
    const char* text;
  } cases[] = {
      {"--version", 0, "corvane 1.0"},
      {"--help", 0, "--simulate SCENARIO"},
      {"--bogus", 2, "Unknown option 'bogus'"},
      {"stray", 2, "unexpected argument \"stray\""},
  };
  for (const auto& c : cases) {
    // Without a display, the xcb platform could not start, so an option that got as far as
    // creating the window would fail here.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + kProgram + " " +
                                c.options + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.options << ": " << output;
    EXPECT_NE(output.find(c.text), std::string::npos) << c.options << ": " << output;
  }
}

// The capability sets of /proc/<pid>/status, "CapEff" and the others.
std::string capabilityLines(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line, sets;
  // Comparing rfind at position 0 tests for a prefix. CapBnd is left out, and the lines keep the
  // kernel's order, which the expected text below depends on.
  while (std::getline(in, line))
    if (line.rfind("CapInh", 0) == 0 || line.rfind("CapPrm", 0) == 0 || line.rfind("CapEff", 0) == 0 ||
        line.rfind("CapAmb", 0) == 0)
      sets += line + "\n";
  return sets;
}

TEST_F(Program, StartedWithCapabilitiesItDropsThemAndLoadsNoPluginFromTheUsersPath) {
  // For an ordinary user the sets would be zero from the start, and the test would prove nothing.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, whose programs start with every capability";
  const std::string plugins = folder_ + "/own-plugins";
  fs::create_directories(plugins + "/platforms", ec_);
  const std::string err = folder_ + "/gui.err";
  // Qt's plugin report shows every folder it looks in.
  const pid_t gui = start(err, {"QT_PLUGIN_PATH=" + plugins, "QT_DEBUG_PLUGINS=1"});
  ASSERT_TRUE(waitUntilRunning(gui)) << contents(err);
  // Read once the lock is held, so the capabilities must have been dropped by then.
  EXPECT_EQ(capabilityLines(gui), "CapInh:\t0000000000000000\nCapPrm:\t0000000000000000\n"
                                  "CapEff:\t0000000000000000\nCapAmb:\t0000000000000000\n");
  killProgram(gui);
  const std::string report = contents(err);
  // Shows that the report was really written; otherwise the missing folder name below would mean
  // nothing.
  EXPECT_NE(report.find("checking directory path"), std::string::npos) << "Qt reported no plugin search: " << report;
  EXPECT_EQ(report.find(plugins), std::string::npos) << report;
}

}  // namespace
