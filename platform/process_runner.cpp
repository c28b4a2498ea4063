// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>

// Runs an external program and collects what it prints. runProcess opens a pipe, spawns the
// program with the settings SpawnSetup holds, reads the pipe to its end and then polls for the
// exit. One deadline covers both waits; when it passes, the process group is killed and the
// program reaped. Toolkit sits on top: it turns a tool name into a path inside its folder, splits
// the argument text at blanks and hands both to runProcess.
extern char** environ;

namespace corvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kWindowsSuffix = ".exe";
constexpr std::chrono::milliseconds kExitPollInterval{5};

std::string describeErrno(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Spawn settings: own process group (so a kill reaches the tool's children),
// no blocked signals, and the signals a parent may ignore back to default.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;

  explicit SpawnSetup(int writeEnd) {
    posix_spawn_file_actions_init(&actions);
    // The pipe first: its end may sit on descriptor 0 when this process has no stdin.
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributes);
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    // An ignored signal stays ignored across exec, so without this the tool could inherit a
    // disposition it does not expect.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&reset, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    // Group 0 makes a new group whose id is the child's own pid, which is what killGroup's
    // negative pid relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int msLeft(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  // Never negative, since poll takes a negative timeout as endless. Less than a whole millisecond
  // left already counts as 0.
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Reads until the end of the output or the deadline; false at the deadline.
bool readOutput(int fd, SteadyClock::time_point deadline, ProcessRun& run) {
  char chunk[4096];
  for (;;) {
    const int wait = msLeft(deadline);
    // Checked before each poll, so a program that prints without pause is still stopped at the
    // deadline.
    if (wait == 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) {
      run.error = describeErrno("Waiting for the program's output failed", errno);
      break;
    }
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) run.error = describeErrno("Reading the program's output failed", errno);
    // Zero means every write end is closed, including copies held by the tool's own children. A
    // read error also ends the loop, but the exit is still waited for.
    if (n <= 0) break;
    // Beyond the limit the output is read and dropped, so the program never blocks.
    const std::size_t room = kMaxProcessOutput - run.output.size();
    // With 4000 characters kept, a chunk of 200 adds 95; from then on room is 0 and nothing is
    // added.
    run.output.append(chunk, std::min(room, static_cast<std::size_t>(n)));
  }
  return true;
}

// A program ended by a signal has no exit status and gives -1.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits for the program to end until the deadline; false when it did not.
bool waitForExit(pid_t pid, SteadyClock::time_point deadline, int& exitCode) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) exitCode = exitCodeOf(status);
    // Reaped elsewhere (SIGCHLD ignored): it ended, its status is lost.
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    // Tested after waitpid, so a program that has already ended counts as ended even when the
    // deadline has just passed.
    if (msLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(kExitPollInterval);
  }
}

void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  // Reaps the killed program so that no zombie stays; a signal arriving meanwhile only restarts
  // the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool isUsableToolName(std::string_view name) {
  // The explicit length 2 keeps the NUL in the set: a NUL inside a name would cut the path short
  // at c_str().
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

ProcessRun runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit) {
  ProcessRun run;
  int pipeEnds[2];
  // Close-on-exec keeps the original pipe ends out of the tool; the copies dup2 makes on stdout
  // and stderr stay open.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    run.error = describeErrno("Could not create a pipe for " + program, errno);
    return run;
  }
  std::vector<char*> argv;
  // The pointers borrow from program and arguments, which outlive the spawn call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawnError;
  {
    SpawnSetup setup(pipeEnds[1]);
    spawnError = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                               argv.data(), environ);
  }
  ::close(pipeEnds[1]);
  if (spawnError != 0) {
    ::close(pipeEnds[0]);
    run.error = describeErrno("Could not start " + program, spawnError);
    return run;
  }
  run.started = true;
  const auto deadline = SteadyClock::now() + timeLimit;
  // Output is drained before the exit is awaited, because a program blocked on a full pipe would
  // never end. At the deadline exitCode keeps its -1.
  const bool ended =
      readOutput(pipeEnds[0], deadline, run) && waitForExit(pid, deadline, run.exitCode);
  ::close(pipeEnds[0]);
  if (!ended) {
    killGroup(pid);
    run.timedOut = true;
  }
  return run;
}

std::vector<std::string> splitArguments(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  std::vector<std::string> arguments;
  for (auto start = text.find_first_not_of(kBlanks); start != std::string_view::npos;) {
    const auto end = text.find_first_of(kBlanks, start);
    // At the last word end is npos, and substr cuts the huge length to what is left. " a  bc"
    // gives "a" from 1 to 2, then "bc" from 4.
    arguments.emplace_back(text.substr(start, end - start));
    start = end == std::string_view::npos ? end : text.find_first_not_of(kBlanks, end);
  }
  return arguments;
}

std::string toolFileName(std::string_view toolName) {
  // Strictly longer, so a bare ".exe" stays as it is instead of becoming an empty name.
  if (toolName.size() > kWindowsSuffix.size() && toolName.ends_with(kWindowsSuffix)) {
    toolName.remove_suffix(kWindowsSuffix.size());
  }
  return std::string(toolName);
}

std::optional<std::string> Toolkit::pathOf(std::string_view toolName) const {
  const std::string name = toolFileName(toolName);
  // The name is checked after the suffix is gone: "...exe" becomes ".." and is refused here.
  if (folder_.empty() || !isUsableToolName(name)) return std::nullopt;
  const std::string path = folder_ + "/" + name;
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts. The type test is needed
  // because a folder can pass X_OK too.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
  return path;
}

ProcessRun Toolkit::run(std::string_view toolName, std::string_view argumentText,
                        std::chrono::milliseconds timeLimit) const {
  const auto path = pathOf(toolName);
  if (!path) {
    ProcessRun missing;
    missing.error = folder_.empty()
                        ? "There is no Toolkit folder, so \"" + toolFileName(toolName) +
                              "\" cannot be run."
                        : "The tool \"" + toolFileName(toolName) +
                              "\" is not an executable file in the Toolkit folder \"" + folder_ +
                              "\".";
    return missing;
  }
  return runProcess(*path, splitArguments(argumentText), timeLimit);
}

}  // namespace corvane
