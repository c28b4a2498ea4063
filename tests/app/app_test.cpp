// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/auto_scan.h"
#include "app/folders.h"
#include "app/messages.h"
#include "app/session.h"
#include "app/single_copy.h"
#include "app/startup.h"
#include "link/sim_wire.h"
#include "platform/atomic_file.h"
#include "platform/scripted_user_interface.h"
#include "store/preferences.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

// Tests the program's start: finding its folders, pausing automatic scanning, holding the
// single-copy lock, and running start-up through to the window. This fixture gives each test a new
// folder under /tmp and removes it afterwards, so lock and preferences files do not carry over
// between tests. The lock tests use it under another name and fork a child process where a second
// program is needed. The start-up tests derive from it and run a Session with a simulated wire and
// a scripted user interface, recording what the window callback saw.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string lockPath() const { return folder_ + "/corvane.lock"; }

  std::string folder_;
};

// --- folders ---------------------------------------------------------------

using FolderResolution = TempFolder;

// Resolves the same folder twice, before and after the subfolders are created, so the empty
// results are shown to come from their absence.
TEST_F(FolderResolution, SubfoldersThatExistAreFoundAndMissingOnesAreEmpty) {
  const Folders none = resolveFolders(folder_);
  EXPECT_EQ(none.workingFolder, folder_);
  EXPECT_EQ(none.toolkitFolder, "");
  EXPECT_EQ(none.settingFolder, "");

  fs::create_directory(folder_ + "/Toolkit");
  fs::create_directory(folder_ + "/Setting");
  const Folders both = resolveFolders(folder_);
  EXPECT_EQ(both.toolkitFolder, folder_ + "/Toolkit");
  EXPECT_EQ(both.settingFolder, folder_ + "/Setting");
}

// The name alone is not enough: a regular file called Toolkit must give the same empty result as
// no entry.
TEST_F(FolderResolution, AFileNamedToolkitIsNoFolder) {
  ASSERT_TRUE(writeFileAtomically(folder_ + "/Toolkit", std::string("x")));
  EXPECT_EQ(resolveFolders(folder_).toolkitFolder, "");
}

TEST_F(FolderResolution, CurrentFolderIsTakenAsAbsolutePathOnce) {
  fs::create_directory(folder_ + "/Setting");
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  const Folders folders = resolveFoldersFromCurrent();
  // The current folder belongs to the whole process, so it is put back before the checks and
  // before TearDown removes the folder.
  fs::current_path(before);
  // Compared in canonical form because the current folder is reported with symbolic links
  // resolved, and /tmp can be one.
  EXPECT_EQ(folders.workingFolder, fs::canonical(folder_).string());
  EXPECT_EQ(folders.settingFolder, fs::canonical(folder_).string() + "/Setting");
  EXPECT_EQ(folders.toolkitFolder, "");
}

// --- automatic scanning switch -------------------------------------------

TEST(AutoScan, PauseAndHandBackRestoresWhatEachLevelFound) {
  AutoScanSwitch scan;
  EXPECT_TRUE(scan.setAutoScan(false));   // was on
  EXPECT_FALSE(scan.setAutoScan(true));   // was off
  EXPECT_EQ(scan.autoScanOff(), 0);

  const bool outer = scan.setAutoScan(false);
  // The second pause finds scanning already off and gets false, which is what it must hand back.
  const bool inner = scan.setAutoScan(false);
  EXPECT_TRUE(outer);
  EXPECT_FALSE(inner);
  // Handing back false keeps scanning off; only the outer level's true turns it on again.
  scan.setAutoScan(inner);
  EXPECT_NE(scan.autoScanOff(), 0);  // still paused by the outer level
  scan.setAutoScan(outer);
  EXPECT_EQ(scan.autoScanOff(), 0);
}

// The forced scan is a separate flag: it lets ticks through without ending the pause, so clearing
// it blocks them again.
TEST(AutoScan, ForcedScanLetsATickRunWhilePaused) {
  AutoScanSwitch scan;
  scan.setAutoScan(false);
  EXPECT_FALSE(scan.tickMayRun());
  scan.raiseForceScan();
  EXPECT_TRUE(scan.tickMayRun());
  scan.clearForceScan();
  EXPECT_FALSE(scan.tickMayRun());
}

// --- single-copy lock ------------------------------------------------------

using SingleCopy = TempFolder;

TEST_F(SingleCopy, SecondHolderIsRefusedUntilTheFirstReleases) {
  std::string error;
  SingleCopyLock first, second;
  ASSERT_EQ(first.acquire(lockPath(), error), SingleCopyLock::Result::Acquired) << error;
  // Repeated refusals must not disturb the first holder's lock, nor prevent the acquire after its
  // release.
  for (int i = 0; i < 3; ++i)  // refused starts leave nothing behind
    EXPECT_EQ(second.acquire(lockPath(), error), SingleCopyLock::Result::AlreadyRunning);
  first.release();
  EXPECT_EQ(second.acquire(lockPath(), error), SingleCopyLock::Result::Acquired);
}

// A lock that cannot be created is told apart from one held by another copy, and the reason is
// returned in error.
TEST_F(SingleCopy, LockFolderThatCannotBeUsedIsReportedNotRefused) {
  std::string error;
  SingleCopyLock lock;
  EXPECT_EQ(lock.acquire(folder_ + "/missing/corvane.lock", error), SingleCopyLock::Result::Unavailable);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(lock.acquire("", error), SingleCopyLock::Result::Unavailable);
}

TEST(SingleCopyPath, RuntimeFolderComesFromTheEnvironment) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(defaultLockPath(), "/run/user/4242/corvane.lock");
  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = defaultLockPath();
  EXPECT_EQ(fallback, "/tmp/corvane-" + std::to_string(getuid()) + "/corvane.lock");
  // The folder must already exist with mode 0700 when defaultLockPath returns, so asking for the
  // path also prepares its folder.
  EXPECT_EQ(fs::status(fs::path(fallback).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  // If the variable was not set before, the unsetenv above has already restored that state.
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

// A child process takes the lock, reports it on a pipe, then either ends
// when told (closing its command pipe) or waits to be killed.
struct LockHolder {
  // Stays -1 when no holder could be started, which the caller checks.
  pid_t pid = -1;
  int commandFd = -1;
};

// Returns only once the child has reported on the lock, so the caller can try the same path
// without racing it. The caller must close commandFd and wait for the pid.
LockHolder startHolder(const std::string& path) {
  int ready[2], command[2];
  if (pipe(ready) != 0 || pipe(command) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // Without this the child would hold a write end of its own command pipe, and the read loop
    // below would never see the end of input.
    close(command[1]);
    SingleCopyLock lock;
    std::string error;
    const char state = lock.acquire(path, error) == SingleCopyLock::Result::Acquired ? 'y' : 'n';
    if (write(ready[1], &state, 1) != 1) _exit(2);
    char c;
    // Blocks until the parent closes its end; read then returns 0 and the child leaves.
    while (read(command[0], &c, 1) > 0) {
    }
    // _exit skips destructors, so the lock object is never released in code and the lock has to
    // end with the process.
    _exit(0);
  }
  // With the parent's copy closed, a child that dies before reporting gives end of input here
  // instead of a read that waits forever.
  close(ready[1]);
  close(command[0]);
  char state = 'n';
  if (read(ready[0], &state, 1) != 1) state = 'n';
  close(ready[0]);
  if (state != 'y') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(command[1]);
    return {};
  }
  return {pid, command[1]};
}

TEST_F(SingleCopy, NextStartRunsAfterTheHolderEndedOrWasKilled) {
  for (const bool killed : {false, true}) {
    LockHolder holder = startHolder(lockPath());
    ASSERT_GT(holder.pid, 0);
    // Declared inside the loop so that it is gone before the second pass starts a holder on the
    // same path.
    SingleCopyLock lock;
    std::string error;
    EXPECT_EQ(lock.acquire(lockPath(), error), SingleCopyLock::Result::AlreadyRunning);
    // The signal goes out before the pipe is closed; in the other order the child could exit
    // normally first and the WIFSIGNALED check would fail.
    if (killed) kill(holder.pid, SIGKILL);
    close(holder.commandFd);
    int status = 0;
    // Waiting for the child ensures that it has ended before the lock is tried again.
    ASSERT_EQ(waitpid(holder.pid, &status, 0), holder.pid);
    EXPECT_EQ(killed, WIFSIGNALED(status));
    EXPECT_EQ(lock.acquire(lockPath(), error), SingleCopyLock::Result::Acquired) << killed;
  }
}

// --- start-up ---------------------------------------------------------------

class Startup : public TempFolder {
 protected:
  SessionOptions options() {
    SessionOptions o;
    o.workingFolder = folder_;
    o.lockPath = lockPath();
    // This path reappears in the setcap command expected when no permission advice is given.
    o.programPath = "/opt/corvane/corvane";
    o.clock = std::make_unique<ManualClock>();
    return o;
  }
  // With permitted false the card is still listed but opening it fails, which is how the tests
  // imitate a missing capture permission.
  std::unique_ptr<link::SimWire> wire(bool permitted = true) {
    auto w = std::make_unique<link::SimWire>(wireClock_);
    w->addInterface("sim0", Mac{2, 0, 0, 0, 0, 1});
    if (!permitted) w->setOpenFailure("sim0", true);
    return w;
  }
  // Writes the file through encodePreferences, so start-up reads a full record of defaults with
  // just the title and autoScan changed.
  void writeTitle(const char* title, std::uint16_t autoScan = 1) {
    store::Preferences p = store::defaultPreferences();
    store::setText(p.programTitle, title);
    p.autoScan = autoScan;
    ASSERT_TRUE(writeFileAtomically(folder_ + "/OEMPrefs.dat", store::encodePreferences(p)));
  }
  // Runs start-up; returns the exit code and counts the window's runs.
  int run(SessionOptions o) {
    // The session lives only for this call, so tests that call run in a loop can use the same lock
    // path each time.
    Session session(std::move(o), ui_);
    return runStartup(session, [this](Session& s) {
      // Stands in for the window. The values are copied into the fixture because the session is
      // gone when run returns.
      ++windowRuns_;
      autoScanOffInWindow_ = s.autoScan().autoScanOff();
      cardsInWindow_ = s.link().adapterCount();
    });
  }

  ManualClock wireClock_;
  ScriptedUserInterface ui_;
  int windowRuns_ = 0;
  // -1 marks that the window never ran, apart from a real 0.
  int autoScanOffInWindow_ = -1;
  int cardsInWindow_ = -1;
};

TEST_F(Startup, RunsTheWindowWithThePreferencesAndNoMessage) {
  writeTitle("Acme Link", 0);
  SessionOptions o = options();
  o.backend = wire();
  EXPECT_EQ(run(std::move(o)), 0);
  EXPECT_EQ(windowRuns_, 1);
  EXPECT_TRUE(ui_.messages().empty());
  EXPECT_NE(autoScanOffInWindow_, 0);  // autoScan 0 in the file
  EXPECT_EQ(cardsInWindow_, 1);
}

TEST_F(Startup, SecondCopyIsToldAndEndsWithZero) {
  writeTitle("Acme 100% Link");  // a '%' in the title is printed as it is
  // The test itself holds the lock, playing the copy that is already running.
  SingleCopyLock running;
  std::string error;
  ASSERT_EQ(running.acquire(lockPath(), error), SingleCopyLock::Result::Acquired);
  SessionOptions o = options();
  o.backend = wire();
  // Being the second copy is not a failure: the exit code is 0 although the window never opens.
  EXPECT_EQ(run(std::move(o)), 0);
  EXPECT_EQ(windowRuns_, 0);
  ASSERT_EQ(ui_.messages().size(), 1u);
  const RecordedMessage m = ui_.messages()[0];
  EXPECT_EQ(m.text, "Acme 100% Link is already running.\nOnly one copy can run at a time.");
  EXPECT_EQ(m.caption, "Attention!");
  EXPECT_EQ(m.icon, MessageIcon::Error);
  EXPECT_EQ(m.buttons, MessageButtons::Ok);
}

TEST_F(Startup, CardsWithoutCapturePermissionAreExplainedOnce) {
  // Each way of getting the permission, told as the user runs it.
  link::PermissionAdvice joinGroup{
      .fix = link::PermissionAdvice::Fix::JoinGroup, .group = "corvane", .helperPath = {}, .programPath = {}};
  link::PermissionAdvice helperCapability{.fix = link::PermissionAdvice::Fix::SetCapability,
                                          .group = {},
                                          .helperPath = "/build/libexec/corvane/corvane-capture",
                                          .programPath = {}};
  const struct {
    std::optional<link::PermissionAdvice> advice;
    const char* fix;
  } cases[] = {
      {std::nullopt, "sudo setcap cap_net_raw+ep /opt/corvane/corvane"},
      {joinGroup, "sudo adduser $USER corvane"},
      {helperCapability, "sudo setcap cap_net_raw+ep /build/libexec/corvane/corvane-capture"},
  };
  for (const auto& c : cases) {
    // Messages pile up over the cases, so each pass compares with the count before it.
    const std::size_t shown = ui_.messages().size();
    const int windows = windowRuns_;
    SessionOptions o = options();
    o.backend = wire(false);
    o.permissionAdvice = c.advice;
    EXPECT_EQ(run(std::move(o)), 0);
    // The missing permission is a warning only, so the window still opens.
    EXPECT_EQ(windowRuns_, windows + 1);
    ASSERT_EQ(ui_.messages().size(), shown + 1);
    const RecordedMessage m = ui_.messages().back();
    EXPECT_EQ(m.caption, "Attention!");
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_NE(m.text.find("capturing raw frames is not permitted for this user"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find(c.fix), std::string::npos) << m.text;
  }
}

TEST_F(Startup, ScenarioComesFromTheSimulatorFactory) {
  const struct {
    bool factorySet;
    bool known;
    int exitCode;
  } cases[] = {{false, false, 1}, {true, false, 1}, {true, true, 0}};
  for (const auto& c : cases) {
    // Cleared for each case because the checks below expect exactly one message, at position 0.
    ui_.clear();
    windowRuns_ = 0;
    // No backend is set here, so the wire can only come from the factory.
    SessionOptions o = options();
    o.simulateScenario = "home-av";
    o.knownScenarios = {"home-av", "turbo"};
    std::string askedFor;
    if (c.factorySet)
      o.simulatorFactory = [&](const std::string& name, Clock& clock) -> std::unique_ptr<link::CaptureBackend> {
        askedFor = name;
        // A null result means an unknown name, and it must lead to the same message and exit code
        // 1 as having no factory at all.
        if (!c.known) return nullptr;
        auto w = std::make_unique<link::SimWire>(clock);
        w->addInterface("sim0", Mac{2, 0, 0, 0, 0, 9});
        return w;
      };
    EXPECT_EQ(run(std::move(o)), c.exitCode);
    EXPECT_EQ(windowRuns_, c.known ? 1 : 0);
    if (c.factorySet) {
      // Shows that the scenario name reaches the factory unchanged, even when the factory then
      // refuses it.
      EXPECT_EQ(askedFor, "home-av");
    }
    if (!c.known) {
      ASSERT_EQ(ui_.messages().size(), 1u);
      EXPECT_EQ(ui_.messages()[0].text,
                "Unknown scenario \"home-av\": there is no simulated network of that name, nor a readable "
                "scenario file.\nThe simulated networks are: home-av turbo.");
      EXPECT_EQ(ui_.messages()[0].icon, MessageIcon::Error);
    }
  }
}

}  // namespace
}  // namespace corvane::app
