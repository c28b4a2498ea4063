// SPDX-License-Identifier: GPL-3.0-or-later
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

// A segment of three hosts: the program's card, the simulated devices and an
// attacker, each alone in a namespace of its own, joined by a bridge in a
// fourth. The bridge learns no addresses (ageing time 0), so every frame
// reaches every other host, as on a powerline or a hub: a forged source
// address cannot steer the real devices' frames away. Needs root.
class BridgedSegment {
 public:
  explicit BridgedSegment(const std::string& tag);  // tag: at most 8 characters
  ~BridgedSegment();
  BridgedSegment(const BridgedSegment&) = delete;
  BridgedSegment& operator=(const BridgedSegment&) = delete;

  bool ok() const { return ok_; }
  std::string cardNamespace() const { return base_ + "-card"; }
  std::string deviceNamespace() const { return base_ + "-dev"; }
  std::string attackerNamespace() const { return base_ + "-atk"; }
  std::string cardEnd() const { return "cv" + tag_ + "c"; }
  std::string deviceEnd() const { return "cv" + tag_ + "d"; }
  std::string attackerEnd() const { return "cv" + tag_ + "x"; }
  static constexpr Mac kCardMac = VethNamespace::kCardMac;
  static constexpr Mac kDeviceEndMac = VethNamespace::kPeerMac;
  static constexpr Mac kAttackerMac{0x02, 0xC0, 0x7A, 0x00, 0x00, 0x66};

 private:
  bool build();

  std::string tag_;
  std::string base_;
  bool ok_ = false;
};

}  // namespace corvane::test

// Skips the test when not root; fails it when root cannot build the pair.
#define CORVANE_REQUIRE_VETH(ns)                                                  \
  do {                                                                            \
    if (!::corvane::test::isRoot()) GTEST_SKIP() << "needs root (network namespaces)"; \
    ASSERT_TRUE((ns).ok()) << "could not build the veth pair in " << (ns).name(); \
  } while (0)
