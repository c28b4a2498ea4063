// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// corvane-sim as a child process, started through "ip netns exec" inside a
// namespace, stopped with SIGTERM.
#include <sys/types.h>

#include <string>
#include <vector>

namespace corvane::bench {

class SimProcess {
 public:
  // Answers as the scenario's adapters on `interface` of namespace `ns`.
  SimProcess(const std::string& ns, const std::string& interface, const std::string& scenario);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The path of a program of this build ("sim/corvane-sim").
std::string builtProgram(const std::string& relativePath);

}  // namespace corvane::bench
