#pragma once
// Network namespaces with veth pairs made by a test for itself, so that frames
// on real libpcap handles never leave the test's own sandbox. Needs root; a
// test starts with CORVANE_REQUIRE_VETH(ns), which skips when not root.
//
// Namespaces are per thread (setns): only the thread that built the
// VethNamespace (or holds an EnterNamespace) sees its interfaces. A socket or
// pcap handle stays in the namespace it was opened in, whichever thread uses it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/mac.h"

namespace corvane::test {

bool isRoot();

// Puts the calling thread into a named namespace ("ip netns" name) until destroyed.
class EnterNamespace {
 public:
  explicit EnterNamespace(const std::string& name);
  ~EnterNamespace();
  EnterNamespace(const EnterNamespace&) = delete;
  EnterNamespace& operator=(const EnterNamespace&) = delete;
  bool ok() const { return ok_; }

 private:
  int original_ = -1;
  bool ok_ = false;
};

enum class VethLayout {
  Shared,        // both ends in name()
  SeparatePeer,  // the peer end alone in peerNamespace(): name() holds only the card end
};

// One veth pair, both ends up, with fixed MAC addresses and IPv6 off (so no
// stray traffic). The calling thread enters name() while the object lives.
// Removed again by the destructor.
class VethNamespace {
 public:
  explicit VethNamespace(const std::string& tag, VethLayout layout = VethLayout::Shared);
  ~VethNamespace();
  VethNamespace(const VethNamespace&) = delete;
  VethNamespace& operator=(const VethNamespace&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  const std::string& peerNamespace() const { return peerName_; }  // name() when shared
  std::string cardEnd() const { return "cv" + tag_ + "a"; }  // the program's card
  std::string peerEnd() const { return "cv" + tag_ + "b"; }  // where the devices are
  static constexpr Mac kCardMac{0x02, 0xC0, 0x7A, 0x00, 0x00, 0x01};
  static constexpr Mac kPeerMac{0x02, 0xC0, 0x7A, 0x00, 0x00, 0x02};
  // Runs a shell command line inside name() / peerNamespace(); the exit status.
  int run(const std::string& command) const;
  int runInPeer(const std::string& command) const;
  // Deletes the pair and makes it again with the same names and addresses
  // (the kernel gives the new interfaces new indexes): a cable pulled and
  // plugged in again.
  bool remakePair();

 private:
  bool build(VethLayout layout);
  bool makePair();

  std::string tag_;
  std::string name_;
  std::string peerName_;
  VethLayout layout_ = VethLayout::Shared;
  std::unique_ptr<EnterNamespace> entered_;
  bool ok_ = false;
};

// Three hosts on one Ethernet segment, each in a namespace of its own and
// joined by a bridge in a fourth: the program's card, the devices' end and a
// third host (a neighbour, an attacker). The calling thread enters the card's
// namespace while the object lives. Removed again by the destructor.
class BridgedLan {
 public:
  explicit BridgedLan(const std::string& tag);
  ~BridgedLan();
  BridgedLan(const BridgedLan&) = delete;
  BridgedLan& operator=(const BridgedLan&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  std::string cardEnd() const { return "cv" + tag_ + "c"; }
  std::string deviceEnd() const { return "cv" + tag_ + "d"; }
  std::string thirdEnd() const { return "cv" + tag_ + "t"; }
  std::string cardNamespace() const { return name_ + "-card"; }
  std::string deviceNamespace() const { return name_ + "-dev"; }
  std::string thirdNamespace() const { return name_ + "-third"; }
  static constexpr Mac kCardMac{0x02, 0xC0, 0x7A, 0x00, 0x01, 0x01};
  static constexpr Mac kDeviceMac{0x02, 0xC0, 0x7A, 0x00, 0x01, 0x02};
  static constexpr Mac kThirdMac{0x02, 0xC0, 0x7A, 0x00, 0x01, 0x03};

 private:
  bool build();
  std::string bridgeNamespace() const { return name_ + "-br"; }

  std::string tag_;
  std::string name_;
  std::unique_ptr<EnterNamespace> entered_;
  bool ok_ = false;
};

}  // namespace corvane::test

// Skips the test when not root; fails it when root cannot build the pair
// (or the bridged segment).
#define CORVANE_REQUIRE_VETH(ns)                                                  \
  do {                                                                            \
    if (!::corvane::test::isRoot()) GTEST_SKIP() << "needs root (network namespaces)"; \
    ASSERT_TRUE((ns).ok()) << "could not build the veth pair in " << (ns).name(); \
  } while (0)
