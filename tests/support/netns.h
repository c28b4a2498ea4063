#pragma once
// Network namespaces with veth pairs made by a test for itself, so that frames
// on real libpcap handles never leave the test's own sandbox. Needs root; a
// test calls skipUnlessRoot() first.
#include <string>

namespace corvane::test {

bool isRoot();

// A namespace holding both ends of one veth pair, both up. The calling thread
// enters the namespace while the object lives (setns), so pcap handles opened
// meanwhile see only its interfaces. Removed again by the destructor.
class VethNamespace {
 public:
  VethNamespace(const std::string& tag);
  ~VethNamespace();
  VethNamespace(const VethNamespace&) = delete;
  VethNamespace& operator=(const VethNamespace&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  std::string cardEnd() const { return "cv" + tag_ + "a"; }   // the program's card
  std::string peerEnd() const { return "cv" + tag_ + "b"; }   // where the devices are
  // Runs a shell command line inside the namespace ("ip netns exec NAME ...").
  int run(const std::string& command) const;

 private:
  std::string tag_;
  std::string name_;
  int originalNs_ = -1;
  bool ok_ = false;
};

}  // namespace corvane::test
