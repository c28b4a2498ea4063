// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/netns.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace corvane::test {

namespace {

// Builds private network segments from Linux network namespaces and veth pairs by running ip
// commands and checking their exit codes. VethNamespace links two ends, in one namespace or two,
// and moves the calling thread in through EnterNamespace; BridgedSegment joins three hosts through
// a bridge and leaves the thread where it is. Both build only as root, and their destructors
// delete the namespaces by name. A command that does not exit normally counts as -1, so it fails
// the checks against 0.
int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Interface names must fit IFNAMSIZ with the "cv" prefix and the end letter.
constexpr std::size_t kMaxTagLength = 12;

}  // namespace

bool isRoot() { return ::geteuid() == 0; }

EnterNamespace::EnterNamespace(const std::string& name) {
  // thread-self: the namespace of this thread, which may differ from the process's.
  original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  // setns moves only the calling thread, so the object must be destroyed on the thread that made
  // it. Once inside, the thread no longer needs the target descriptor.
  ok_ = original_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) ::close(target);
}

EnterNamespace::~EnterNamespace() {
  if (original_ < 0) return;
  if (ok_) ::setns(original_, CLONE_NEWNET);
  ::close(original_);
}

VethNamespace::VethNamespace(const std::string& tag, VethLayout layout) {
  static std::atomic<int> serial{0};
  const int pid = static_cast<int>(::getpid());
  // "cv", 12 characters and the end letter make 15, which leaves room for the closing null in the
  // 16 bytes of IFNAMSIZ. With tag "link" and pid 123456 this gives "link3456"; a long tag pushes
  // out the pid digits.
  tag_ = (tag + std::to_string(pid % 10000)).substr(0, kMaxTagLength);
  // The pid keeps test processes apart, the serial keeps objects within one process apart.
  name_ = "corvane-test-" + tag + "-" + std::to_string(pid) + "-" + std::to_string(serial++);
  peerName_ = layout == VethLayout::Shared ? name_ : name_ + "-peer";
  layout_ = layout;
  if (!isRoot() || !build(layout)) return;
  entered_ = std::make_unique<EnterNamespace>(name_);
  ok_ = entered_->ok();
}

bool VethNamespace::build(VethLayout layout) {
  const std::string quiet = " >/dev/null 2>&1";
  std::vector<std::string> namespaces{name_};
  if (peerName_ != name_) namespaces.push_back(peerName_);
  for (const std::string& ns : namespaces) {
    // A namespace left under this name by an earlier run would make the add fail. Usually there is
    // none, so the result is ignored.
    shell("ip netns del " + ns + quiet);
    if (shell("ip netns add " + ns) != 0) return false;
    // No IPv6 means no router solicitations or address probes on the pair.
    shell("ip netns exec " + ns +
          " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1" + quiet);
  }
  return makePair();
}

bool VethNamespace::makePair() {
  // Both ends start in name_; a separate peer is moved out afterwards.
  if (run("ip link add name " + cardEnd() + " address " + formatMac(kCardMac) + " type veth peer name " +
          peerEnd() + " address " + formatMac(kPeerMac)) != 0)
    return false;
  if (layout_ == VethLayout::SeparatePeer && run("ip link set " + peerEnd() + " netns " + peerName_) != 0)
    return false;
  // Brought up last, because moving an interface to another namespace takes it down. With the
  // shared layout both commands run in the same namespace.
  return run("ip link set " + cardEnd() + " up") == 0 && runInPeer("ip link set " + peerEnd() + " up") == 0;
}

bool VethNamespace::remakePair() {
  // Deleting one end deletes both.
  return run("ip link del " + cardEnd()) == 0 && makePair();
}

VethNamespace::~VethNamespace() {
  // The thread goes back to its original namespace first, since a thread still inside would keep
  // the namespace alive after its name is deleted.
  entered_.reset();
  if (!isRoot()) return;
  shell("ip netns del " + name_ + " >/dev/null 2>&1");
  if (peerName_ != name_) shell("ip netns del " + peerName_ + " >/dev/null 2>&1");
}

int VethNamespace::run(const std::string& command) const {
  return shell("ip netns exec " + name_ + " " + command);
}

int VethNamespace::runInPeer(const std::string& command) const {
  return shell("ip netns exec " + peerName_ + " " + command);
}

namespace {
constexpr std::size_t kMaxBridgeTagLength = 8;  // "cv" + tag + end letter + "p" within IFNAMSIZ
}  // namespace

BridgedSegment::BridgedSegment(const std::string& tag) {
  static std::atomic<int> serial{0};
  const int pid = static_cast<int>(::getpid());
  // Shorter than for a plain pair, because the bridge side of each link adds a "p" to the name.
  tag_ = (tag + std::to_string(pid % 1000)).substr(0, kMaxBridgeTagLength);
  base_ = "corvane-test-" + tag + "-" + std::to_string(pid) + "-" + std::to_string(serial++);
  ok_ = isRoot() && build();
}

bool BridgedSegment::build() {
  const std::string quiet = " >/dev/null 2>&1";
  const std::string hub = base_ + "-hub";
  for (const std::string& ns : {hub, cardNamespace(), deviceNamespace(), attackerNamespace()}) {
    shell("ip netns del " + ns + quiet);
    if (shell("ip netns add " + ns) != 0) return false;
    shell("ip netns exec " + ns +
          " sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1" + quiet);
  }
  const std::string inHub = "ip netns exec " + hub + " ";
  // With an ageing time of 0 the bridge does not hold on to learned addresses, so it floods frames
  // to all other ports as a hub would. No spanning tree and no forward delay let the ports pass
  // frames at once.
  if (shell(inHub + "ip link add br0 type bridge ageing_time 0 stp_state 0 forward_delay 0") != 0) return false;
  const struct {
    std::string ns, end;
    Mac mac;
  } hosts[] = {{cardNamespace(), cardEnd(), kCardMac},
               {deviceNamespace(), deviceEnd(), kDeviceEndMac},
               {attackerNamespace(), attackerEnd(), kAttackerMac}};
  // Each link is made inside the hub: the "p" end stays there as a bridge port, and the other end
  // moves to its host and is brought up only after the move.
  for (const auto& host : hosts) {
    const std::string port = host.end + "p";
    if (shell(inHub + "ip link add name " + host.end + " address " + formatMac(host.mac) + " type veth peer name " +
              port) != 0 ||
        shell(inHub + "ip link set " + port + " master br0 up") != 0 ||
        shell(inHub + "ip link set " + host.end + " netns " + host.ns) != 0 ||
        shell("ip netns exec " + host.ns + " ip link set " + host.end + " up") != 0)
      return false;
  }
  // The bridge passes no frames until it is up itself, so the segment starts working only with all
  // three hosts attached.
  return shell(inHub + "ip link set br0 up") == 0;
}

BridgedSegment::~BridgedSegment() {
  // Without root the constructor built nothing, so there is nothing to delete.
  if (!isRoot()) return;
  for (const std::string& ns : {base_ + "-hub", cardNamespace(), deviceNamespace(), attackerNamespace()})
    shell("ip netns del " + ns + " >/dev/null 2>&1");
}

}  // namespace corvane::test
