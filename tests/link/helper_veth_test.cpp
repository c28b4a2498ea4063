// SPDX-License-Identifier: GPL-3.0-or-later
// The capture helper (corvane-capture) on a veth pair: what it lets out and
// in, that it ends with its parent, and that CAP_NET_RAW alone gives it a
// promiscuous capture.
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/capture_filter.h"
#include "link/capture_rules.h"
#include "link/helper_backend.h"
#include "link/pcap_backend.h"
#include "platform/clock.h"
#include "support/arp_frames.h"
#include "support/netns.h"
#include "support/temp_folder.h"

namespace corvane::link {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::VethNamespace;

const std::string kHelper = std::string(CORVANE_BINARY_DIR) + "/libexec/corvane/corvane-capture";
constexpr int kPollPasses = 500;  // a bound on polling, not a time to assert
constexpr Mac kStranger{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

Bytes frameOf(const Mac& source, std::uint16_t etherType, std::uint8_t fill) {
  Bytes frame(60, fill);
  std::copy(kBroadcastMac.begin(), kBroadcastMac.end(), frame.begin());
  std::copy(source.begin(), source.end(), frame.begin() + 6);
  frame[12] = static_cast<std::uint8_t>(etherType >> 8);
  frame[13] = static_cast<std::uint8_t>(etherType);
  return frame;
}

// The fill bytes of the frames that reach the handle, until one with `last`
// came or the polling bound ran out.
std::vector<std::uint8_t> arrivalsUntil(RawHandle& handle, std::uint8_t last, int passes = kPollPasses) {
  std::vector<std::uint8_t> fills;
  for (int pass = 0; pass < passes; ++pass) {
    handle.dispatch(0, [&](const std::uint8_t* bytes, std::size_t length) {
      if (length == 60) fills.push_back(bytes[59]);
    });
    if (std::find(fills.begin(), fills.end(), last) != fills.end()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return fills;
}

int arrivals(RawHandle& handle, std::uint8_t fill, int passes = kPollPasses) {
  const std::vector<std::uint8_t> fills = arrivalsUntil(handle, fill, passes);
  return static_cast<int>(std::count(fills.begin(), fills.end(), fill));
}

std::string statusOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gone, or a zombie nobody has reaped yet: either way it has ended.
bool hasEnded(pid_t pid) {
  const std::string status = statusOf(pid);
  return status.empty() || status.find("State:\tZ") != std::string::npos;
}

class HelperVeth : public testing::Test {
 protected:
  void SetUp() override {
    CORVANE_REQUIRE_VETH(ns);
    HelperStartError error;
    helper = HelperBackend::start(kHelper, error);
    ASSERT_TRUE(helper) << error.text;
    OpenError openError;
    card = helper->open(ns.cardEnd(), OpenParams{}, openError);
    ASSERT_TRUE(card) << openError.text;
    peer = pcap.open(ns.peerEnd(), OpenParams{}, openError);
    ASSERT_TRUE(peer) << openError.text;
  }

  VethNamespace ns{"hv"};  // both ends here: the test sees both sides of the cable
  PcapBackend pcap;
  std::unique_ptr<HelperBackend> helper;
  std::unique_ptr<RawHandle> card, peer;
};

TEST_F(HelperVeth, SendsOnlyManagementFramesAndArpFromTheCardsOwnAddress) {
  const Mac cardMac = VethNamespace::kCardMac;
  Bytes arpFromCard = test::arpReply(kBroadcastMac, cardMac, {10, 0, 0, 1});
  arpFromCard.resize(60, 0xA6);
  Bytes arpForgedSender = test::arpReply(kBroadcastMac, kStranger, {10, 0, 0, 1});
  std::copy(cardMac.begin(), cardMac.end(), arpForgedSender.begin() + 6);  // right source, forged sender
  arpForgedSender.resize(60, 0xA7);
  const struct {
    const char* what;
    Bytes frame;
    bool allowed;
  } cases[] = {
      {"HomePlug AV", frameOf(cardMac, kEtherTypeHomePlugAv, 0xA1), true},
      {"HomePlug 1.0", frameOf(cardMac, kEtherTypeHomePlug, 0xA2), true},
      {"ARP", arpFromCard, true},
      {"IPv4", frameOf(cardMac, 0x0800, 0xA3), false},
      {"AV from another address", frameOf(kStranger, kEtherTypeHomePlugAv, 0xA4), false},
      {"AV from the peer's address", frameOf(VethNamespace::kPeerMac, kEtherTypeHomePlugAv, 0xA5), false},
      {"ARP with another sender", arpForgedSender, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(card->send(c.frame.data(), c.frame.size()), c.allowed) << c.what << ": " << card->lastError();
    // A refused frame never reaches the wire; an allowed one does, once.
    EXPECT_EQ(arrivals(*peer, c.frame.back(), c.allowed ? kPollPasses : 50), c.allowed ? 1 : 0) << c.what;
  }
}

TEST_F(HelperVeth, HandsOverOnlyManagementFramesAndArpWhateverTheFilter) {
  static const FilterInstruction acceptAll[] = {{0x06, 0, 0, 0xFFFFFFFF}};
  for (const bool ownFilter : {false, true}) {
    std::string error;
    if (ownFilter) {
      ASSERT_TRUE(card->setFilter(acceptAll, error)) << error;
    }
    const Mac from = VethNamespace::kPeerMac;
    const Bytes ipv4 = frameOf(from, 0x0800, 0xB1);
    const Bytes av = frameOf(from, kEtherTypeHomePlugAv, 0xB2);
    ASSERT_TRUE(peer->send(ipv4.data(), ipv4.size()));
    ASSERT_TRUE(peer->send(av.data(), av.size()));
    // The AV frame behind it arrives: by then the IPv4 frame was seen and withheld.
    EXPECT_EQ(arrivalsUntil(*card, 0xB2), std::vector<std::uint8_t>{0xB2}) << "own filter " << ownFilter;
  }
}

TEST_F(HelperVeth, AWaitSeesFramesAlreadyTakenFromTheSocket) {
  OpenError error;
  auto second = helper->open(ns.cardEnd(), OpenParams{}, error);
  ASSERT_TRUE(second) << error.text;
  SystemClock& clock = SystemClock::instance();
  RawHandle* const waitOn[] = {second.get()};
  EXPECT_EQ(helper->waitForFrames(waitOn, clock, clock.nowMs() + 20), FrameWait::DeadlinePassed);

  const Bytes av = frameOf(VethNamespace::kPeerMac, kEtherTypeHomePlugAv, 0xD1);
  ASSERT_TRUE(peer->send(av.data(), av.size()));
  // Taking the first handle's copy reads the second's off the socket too:
  // the wait must still see it waiting.
  ASSERT_EQ(arrivals(*card, 0xD1), 1);
  EXPECT_EQ(helper->waitForFrames(waitOn, clock, clock.nowMs() + 10000), FrameWait::Ready);
  EXPECT_EQ(arrivals(*second, 0xD1, 1), 1);
}

TEST(HelperProcess, EndsWhenItsParentIsKilled) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t parent = ::fork();
  if (parent == 0) {
    HelperStartError error;
    auto helper = HelperBackend::start(kHelper, error);
    const pid_t pid = helper ? helper->helperPid() : -1;
    (void)!::write(pipeEnds[1], &pid, sizeof pid);
    ::pause();
    ::_exit(0);
  }
  pid_t helperPid = -1;
  ASSERT_EQ(::read(pipeEnds[0], &helperPid, sizeof helperPid), static_cast<ssize_t>(sizeof helperPid));
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_GT(helperPid, 0);
  EXPECT_FALSE(hasEnded(helperPid));
  ::kill(parent, SIGKILL);
  ::waitpid(parent, nullptr, 0);
  bool ended = false;
  for (int pass = 0; pass < 5000 && !ended; ++pass) {
    ended = hasEnded(helperPid);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(ended) << statusOf(helperPid);
}

TEST(HelperProcess, RefusesToRunWithoutAParentsSocket) {
  // Started by hand: no socket pair at descriptor 3, so it says so and ends.
  const std::string command = kHelper + " --parent " + std::to_string(::getpid()) + " 3</dev/null 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((kHelper + " 2>/dev/null").c_str())), 2);
}

// Whether the kernel counts a promiscuous listener on the interface.
bool promiscuous(const VethNamespace& ns, const std::string& interface) {
  return ns.run("ip -d link show dev " + interface + " | grep -q 'promiscuity [1-9]'") == 0;
}

TEST(HelperCapability, RawCaptureAloneOpensAPromiscuousCapture) {
  VethNamespace ns("hc");
  CORVANE_REQUIRE_VETH(ns);
  // A copy of the helper with cap_net_raw and nothing else, run by a user
  // without any capability of its own.
  test::TempFolder folder;
  const std::string copy = folder.path() + "/corvane-capture";
  std::filesystem::copy_file(kHelper, copy);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  if (std::system(("setcap cap_net_raw+ep " + copy + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the file system of " << folder.path() << " keeps no file capabilities";
  ASSERT_FALSE(promiscuous(ns, ns.cardEnd()));

  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Leaving root clears every capability of this process.
    char result = 'x';
    if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0) {
      HelperStartError error;
      auto helper = HelperBackend::start(copy, error);
      OpenError openError;
      OpenParams params;
      params.promiscuous = true;
      auto handle = helper ? helper->open(ns.cardEnd(), params, openError) : nullptr;
      result = handle ? 'o' : (openError.permissionDenied ? 'p' : 'f');
      (void)!::write(toParent[1], &result, 1);
      (void)!::read(toChild[0], &result, 1);  // holds the handle until the parent has looked
      ::_exit(0);
    }
    (void)!::write(toParent[1], &result, 1);
    ::_exit(1);
  }
  char result = 0;
  ASSERT_EQ(::read(toParent[0], &result, 1), 1);
  EXPECT_EQ(result, 'o') << "o: opened, p: permission denied, f: failed, x: could not become nobody";
  if (result == 'o') {
    EXPECT_TRUE(promiscuous(ns, ns.cardEnd()));
  }
  (void)!::write(toChild[1], &result, 1);
  ::waitpid(child, nullptr, 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

}  // namespace
}  // namespace corvane::link
