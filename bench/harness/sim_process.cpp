// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/sim_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Starts the simulator in a network namespace and ties its life to an object: the constructor
// spawns it, the destructor ends it and waits for it.
extern char** environ;

namespace corvane::bench {

std::string builtProgram(const std::string& relativePath) {
  return std::string(CORVANE_BINARY_DIR) + "/" + relativePath;
}

SimProcess::SimProcess(const std::string& ns, const std::string& interface, const std::string& scenario) {
  std::vector<std::string> args{"ip", "netns", "exec", ns, builtProgram("sim/corvane-sim"),
                                "--interface", interface, "--scenario", scenario};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // "ip netns exec" replaces itself with the program, so the child is corvane-sim.
  if (posix_spawnp(&pid_, "ip", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
}

SimProcess::~SimProcess() {
  // After a failed spawn the pid is -1, which kill would take as every process it may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace corvane::bench
