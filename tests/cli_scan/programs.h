// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project's programs run as child processes: to the end with their
// output captured, or in the background until stopped.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::test {

inline const std::string kCli = std::string(CORVANE_BINARY_DIR) + "/cli/corvane-cli";
inline const std::string kSim = std::string(CORVANE_BINARY_DIR) + "/sim/corvane-sim";

inline std::string readWhole(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child with standard output and error going to files of its own.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    char out[] = "/tmp/corvane-child-out-XXXXXX";
    char err[] = "/tmp/corvane-child-err-XXXXXX";
    ::close(::mkstemp(out));
    ::close(::mkstemp(err));
    outPath_ = out;
    errPath_ = err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err, O_WRONLY | O_TRUNC, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    stop();
    ::unlink(outPath_.c_str());
    ::unlink(errPath_.c_str());
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit status; -1 when it did not exit by itself.
  int wait() {
    if (pid_ <= 0) return status_;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  int stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return wait();
  }
  // Polls the child's standard output for a text, up to a time limit.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (out().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string out() const { return readWhole(outPath_); }
  std::string err() const { return readWhole(errPath_); }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string outPath_, errPath_;
};

struct Finished {
  int status;
  std::string out, err;
};

inline Finished runToEnd(std::vector<std::string> argv) {
  Child child(std::move(argv));
  const int status = child.wait();
  return {status, child.out(), child.err()};
}

}  // namespace corvane::test
