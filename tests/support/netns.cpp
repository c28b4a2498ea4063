#include "support/netns.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::test {

bool isRoot() { return ::geteuid() == 0; }

static int shell(const std::string& command) { return std::system(command.c_str()); }

VethNamespace::VethNamespace(const std::string& tag)
    : tag_(tag + std::to_string(::getpid() % 10000)), name_("corvane-test-" + tag_) {
  if (!isRoot()) return;
  shell("ip netns del " + name_ + " 2>/dev/null");
  if (shell("ip netns add " + name_) != 0) return;
  const std::string in = "ip netns exec " + name_ + " ";
  if (shell(in + "ip link add " + cardEnd() + " type veth peer name " + peerEnd()) != 0) return;
  if (shell(in + "ip link set " + cardEnd() + " up") != 0) return;
  if (shell(in + "ip link set " + peerEnd() + " up") != 0) return;
  originalNs_ = ::open("/proc/self/ns/net", O_RDONLY);
  const int target = ::open(("/var/run/netns/" + name_).c_str(), O_RDONLY);
  if (originalNs_ < 0 || target < 0) return;
  ok_ = ::setns(target, CLONE_NEWNET) == 0;
  ::close(target);
}

VethNamespace::~VethNamespace() {
  if (originalNs_ >= 0) {
    ::setns(originalNs_, CLONE_NEWNET);
    ::close(originalNs_);
  }
  if (isRoot()) shell("ip netns del " + name_ + " 2>/dev/null");
}

int VethNamespace::run(const std::string& command) const {
  return shell("ip netns exec " + name_ + " " + command);
}

}  // namespace corvane::test
