// SPDX-License-Identifier: GPL-3.0-or-later
// The same scenario answers the same requests with the same frames on the
// in-process wire and through corvane-sim on one end of a veth pair.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "av_bench.h"
#include "link/capture_filter.h"
#include "link/pcap_backend.h"
#include "support/netns.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the child gets
// this process's environment.
extern char** environ;

namespace corvane::test {
namespace {

const Mac kLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kRemote2{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};
const Mac kRemote3{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04};

// One table of requests, in order: later ones see what earlier ones changed.
std::vector<Frame> requestTable(const Mac& card) {
  const security::KeyBlock newKey = security::deriveNetworkMembershipKey("Veth Net");
  const security::KeyBlock remote2Dak = security::deriveDeviceAccessKey("NBZE-WQJA-LHPT-CVRY");
  // Used before the right key in the table: the refused request must leave the station as it was,
  // or the next one would start from a different state.
  const security::KeyBlock wrongDak = security::deriveDeviceAccessKey("NOT-THE-PASSWORD");
  // The remaining 60 bytes are zero.
  const std::uint8_t chunk[64] = {1, 2, 3, 4};
  // Network information is asked before and after the key change, and the last two rows show who
  // still answers. Moving a row changes what the later ones see.
  return {
      avRequest(sim::kAvLocalAddress, card, kGetVersion),
      avRequest(kLocal, card, kGetVersion),
      avRequest(kBroadcastMac, card, kGetVersion),
      avRequest(kRemote3, card, kGetVersion),
      avRequest(kLocal, card, kNetworkInfo),
      avRequest(kLocal, card, kReadConfigBlock),
      avRequest(kLocal, card, kReadModule, readModuleBody(2, 1024, 0)),
      avRequest(kLocal, card, kReadModule, readModuleBody(2, 1024, 7168)),
      avRequest(kLocal, card, kReadModule, readModuleBody(1, 44, 0)),
      avRequest(kLocal, card, kReadModule, readModuleBody(3, 64, 0)),
      avRequest(kLocal, card, kWriteModule, writeModuleBody(2, 0, chunk, sizeof chunk, 0x80)),
      avRequest(kLocal, card, kCommit, {0x12}),
      avRequest(kLocal, card, kSetKey, setKeyBody(newKey, kProtectWithDak, kRemote2, wrongDak)),
      avRequest(kLocal, card, kSetKey, setKeyBody(newKey, kProtectWithDak, kRemote2, remote2Dak)),
      avRequest(kLocal, card, kNetworkInfo),
      avRequest(kRemote2, card, kGetVersion),
      avRequest(kBroadcastMac, card, kGetVersion),
  };
}

// Answers without their destination, which is the card's own address; sorted,
// since answers of several stations may come in any order.
std::vector<Frame> normalized(std::vector<Frame> answers, const Mac& card) {
  for (Frame& f : answers) {
    // Checked before it is blanked, as the address is lost afterwards.
    EXPECT_EQ(macFromBytes(f.data()), card);
    std::fill(f.begin(), f.begin() + 6, 0);
  }
  std::sort(answers.begin(), answers.end());
  return answers;
}

class SimProcess {
 public:
  explicit SimProcess(const std::string& interface) {
    const std::string program = CORVANE_BINARY_DIR "/sim/corvane-sim";
    std::vector<std::string> args{program, "--interface", interface, "--scenario", "home-av"};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so that vector must not change or go away before
    // posix_spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number instead of setting errno; a pid of -1 then marks the
    // process as not running.
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SimProcess() { stop(); }
  // Tells that the start succeeded and stop has not been called, not that the program is ready to
  // answer.
  bool running() const { return pid_ > 0; }
  // SIGTERM; the exit status of a clean stop is 0.
  int stop() {
    // A second call returns the stored status. The destructor can thus follow an explicit stop
    // without signalling a pid that may belong to another process by then.
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Death by a signal is reported as 128 plus its number, so a process killed by SIGTERM gives
    // 143 and not 0.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class VethCard {
 public:
  explicit VethCard(const std::string& interface) {
    link::OpenError error;
    handle_ = backend_.open(interface, link::OpenParams{}, error);
    std::string filterError;
    // A card without its filter is dropped, so ok() covers both the opening and the filter.
    if (handle_ && !handle_->setFilter(link::captureFilter(), filterError)) handle_.reset();
    backend_.queryMac(interface, mac);
  }
  bool ok() const { return handle_ != nullptr; }

  // Sends and collects the AV answers until none has come for quietMs.
  std::vector<Frame> exchange(const Frame& request, int quietMs = 250) {
    handle_->send(request.data(), request.size());
    return collect(quietMs);
  }
  std::vector<Frame> collect(int quietMs) {
    std::vector<Frame> answers;
    auto last = std::chrono::steady_clock::now();
    // The quiet time starts again whenever frames were taken, even if none of them was an AV
    // frame.
    while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(quietMs)) {
      const int taken = handle_->dispatch(64, [&](const std::uint8_t* bytes, std::size_t length) {
        if (length >= 14 && bytes[12] == 0x88 && bytes[13] == 0xE1) answers.emplace_back(bytes, bytes + length);
      });
      if (taken > 0) last = std::chrono::steady_clock::now();
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answers;
  }

  Mac mac{};

 private:
  // Declared before the handle, so the handle is destroyed first.
  link::PcapBackend backend_;
  std::unique_ptr<link::RawHandle> handle_;
};

TEST(SimOverVeth, AnswersMatchTheInProcessWire) {
  if (!isRoot()) GTEST_SKIP() << "needs root for a network namespace";
  VethNamespace ns("sim");
  ASSERT_TRUE(ns.ok());
  VethCard card(ns.cardEnd());
  ASSERT_TRUE(card.ok());
  SimProcess sim(ns.peerEnd());
  ASSERT_TRUE(sim.running());
  bool ready = false;
  // The program needs time to open its interface, so it is probed until it answers. With 50 ms of
  // silence per attempt this gives up after about five seconds.
  for (int attempt = 0; attempt < 100 && !ready; ++attempt)
    ready = !card.exchange(avRequest(sim::kAvLocalAddress, card.mac, kGetVersion), 50).empty();
  ASSERT_TRUE(ready) << "corvane-sim never answered";
  card.collect(250);  // late answers to the probes drain away

  AvBench bench;
  const auto overVeth = requestTable(card.mac);
  const auto inProcess = requestTable(bench.card);
  std::size_t answered = 0;
  // Both sides take the requests in step, so each answer is compared while the two scenarios have
  // the same history.
  for (std::size_t i = 0; i < overVeth.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i + 1));
    const auto expected = normalized(bench.exchange(inProcess[i], 50), bench.card);
    const auto actual = normalized(card.exchange(overVeth[i]), card.mac);
    EXPECT_EQ(actual, expected);
    answered += expected.size();
  }
  EXPECT_GT(answered, overVeth.size());  // the table is not a row of silences
  // Stopped explicitly to check the exit status; if an assertion ends the test earlier, the
  // destructor stops the program.
  EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
}  // namespace corvane::test
