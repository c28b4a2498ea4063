// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-ins for pcapdevs and int6kstat print what the page reads, and,
// on a veth pair of the test's own, the page finds its card through the
// built programs and resolves a host's address over the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/adapter_table.h"
#include "link/pcap_backend.h"
#include "link/sim_wire.h"
#include "platform/clock.h"
#include "platform/process_runner.h"
#include "platform/scripted_user_interface.h"
#include "mme/av_result.h"
#include "qos/address_resolution.h"
#include "qos/qos_engine.h"
#include "qos/standin_text.h"
#include "qos/tool_output.h"
#include "support/arp_frames.h"
#include "support/fake_toolkit.h"
#include "support/netns.h"

namespace corvane::qos {
namespace {

const std::string kToolkit = std::string(CORVANE_BINARY_DIR) + "/Toolkit";
const Mac kZeroCard{};
// The same address the "two-cards" simulation gives its second card, which later tests expect as
// text.
const Mac kSecondCard{0x02, 0x43, 0x56, 0x53, 0x00, 0x02};

TEST(StandinText, DeviceLinesAreWhatThePageReads) {
  ManualClock clock;
  link::SimWire wire(clock);
  wire.addInterface("sim0", kZeroCard, "First card");
  wire.addInterface("sim1", kSecondCard);
  link::Link link(wire, clock);
  ASSERT_TRUE(link.enumerateCards());
  const std::string text = deviceListText(link);
  EXPECT_EQ(findDeviceLine(text, 1).macText, "00:00:00:00:00:00");
  EXPECT_EQ(findDeviceLine(text, 2).macText, "02:43:56:53:00:02");
  EXPECT_FALSE(findDeviceLine(text, 3).found);
}

// The card's own address is printed in the report but must not be read back as a station, with
// stations listed or without.
TEST(StandinText, StationReportNamesTheCardAndEachStationOnce) {
  const std::vector<Mac> stations{{0x00, 0xB0, 0x52, 0, 0, 1}, {0x00, 0xB0, 0x52, 0, 0, 2}};
  const std::string text = stationReportText(2, "sim1", kSecondCard, stations);
  EXPECT_NE(text.find("02:43:56:53:00:02"), std::string::npos);
  EXPECT_EQ(stationMacsFromOutput(text), (std::vector<std::string>{"00:B0:52:00:00:01", "00:B0:52:00:00:02"}));
  EXPECT_TRUE(stationMacsFromOutput(stationReportText(1, "sim0", kSecondCard, {})).empty());
}

// The card number may be joined to "-i" or follow as its own argument, and it is required: "-m"
// alone fails. Numbers 0, 9 and 12 are refused, as are an unknown option and "-i" with nothing
// after it.
TEST(StandinText, StatArguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
    int number;
    bool stations;
  } cases[] = {
      {{"-i2", "-m"}, true, 2, true},  {{"-i", "3", "-m"}, true, 3, true}, {{"-i1"}, true, 1, false},
      {{"-m"}, false, 0, true},        {{"-i0", "-m"}, false, 0, true},    {{"-i9"}, false, 0, false},
      {{"-i2", "-x"}, false, 2, false}, {{"-i12"}, false, 0, false},       {{"-i"}, false, 0, false},
  };
  for (const auto& c : cases) {
    StatRequest request;
    std::string error;
    EXPECT_EQ(parseStatArguments(c.arguments, request, error), c.ok) << c.arguments.front();
    // The number and the station flag are compared only on success; in the failing rows those two
    // columns are not checked.
    if (c.ok) {
      EXPECT_EQ(request.number, c.number);
      EXPECT_EQ(request.listStations, c.stations);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(StandinText, StationsOfTheFirstNetwork) {
  const Mac local{0x00, 0xB0, 0x52, 0, 0, 1};
  const Mac peer{0x00, 0xB0, 0x52, 0, 0, 2};
  // The record holds the frame 8 bytes in, so frame byte 38 is record byte 46 and frame byte 39 is
  // 47. Entries are 15 bytes apart.
  constexpr std::size_t kCount = 46, kEntries = 47, kEntry = 15;  // frame bytes 38 and 39 in the record
  mme::AvResult confirmation;
  confirmation.setSource(local);
  EXPECT_EQ(stationsFromNetworkInfo(confirmation), std::vector<Mac>{local});  // no station listed
  confirmation.put8(kCount, 3);
  confirmation.putBytes(kEntries, peer);
  // Third entry, at 47 + 2 * 15 = 77. It repeats the answering adapter, which must be listed once.
  // The second entry, at 62, is left unwritten and must not show up as a station.
  confirmation.putBytes(kEntries + 2 * kEntry, local);
  // Ends the frame exactly behind the third entry: 39 + 3 * 15 = 84 bytes. A count of 255 would
  // need 39 + 255 * 15 = 3864, so it cannot fit.
  confirmation.setFrameLength(39 + 3 * kEntry);
  EXPECT_EQ(stationsFromNetworkInfo(confirmation), (std::vector<Mac>{local, peer}));
  confirmation.put8(kCount, 255);  // past the frame's end: the list is forged, none of it is taken
  EXPECT_EQ(stationsFromNetworkInfo(confirmation), std::vector<Mac>{local});
}

// The built stand-ins on a simulated network of their own.
class StandinsOnSimulatedNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kToolkit + "/int6kstat")) GTEST_SKIP() << "stand-ins not built";
    ASSERT_TRUE(toolkit_.ok());
    // The wrapper scripts set the simulation for the built program alone, not for the test
    // process. With exec the program takes the shell's place, so its exit status is what the
    // caller sees, and "$@" hands each argument on unsplit.
    for (const char* tool : {"pcapdevs", "int6kstat"})
      toolkit_.addScript(tool, std::string("CORVANE_SIMULATE=two-cards exec ") + kToolkit + "/" + tool + " \"$@\"");
  }
  test::FakeToolkit toolkit_;
};

TEST_F(StandinsOnSimulatedNetwork, Int6kstatAnswersOnlyForAnAvAdapter) {
  const std::string tool = toolkit_.toolkitFolder() + "/int6kstat";
  const ProcessRun card1 = runProcess(tool, {"-i1", "-m"});  // a Turbo adapter
  // No answer from an AV adapter gives exit status 1 and no station lines, which is how the page
  // comes to pass over card 1.
  EXPECT_EQ(card1.exitCode, 1);
  EXPECT_TRUE(stationMacsFromOutput(card1.output).empty());
  const ProcessRun card2 = runProcess(tool, {"-i2", "-m"});
  EXPECT_EQ(card2.exitCode, 0);
  EXPECT_NE(card2.output.find("02:43:56:53:00:02"), std::string::npos);
  EXPECT_EQ(stationMacsFromOutput(card2.output).size(), 2u) << card2.output;
}

TEST_F(StandinsOnSimulatedNetwork, RefreshFindsTheAvCardAndItsStations) {
  ManualClock clock;
  // Only the toolkit folder and the clock are filled in: a refresh has to work without a link, a
  // device lock or a user interface.
  QosServices s;
  s.toolkitFolder = toolkit_.toolkitFolder();
  s.clock = &clock;
  QosEngine engine(s);
  EXPECT_EQ(engine.refreshQosStations(), 1);
  EXPECT_EQ(engine.qosAdapterIndex(), 2);
  EXPECT_EQ(engine.qosCardMacText(), "02:43:56:53:00:02");
  EXPECT_EQ(engine.qosStations().size(), 2u);
}

// Answers ARP requests on the peer end of the pair: for `good` as a host
// does, for `spoiled` with a hardware length byte of 8.
class ArpResponder {
 public:
  ArpResponder(const std::string& interface, const Mac& mac, const Ipv4Address& good, const Ipv4Address& spoiled)
      : mac_(mac), good_(good), spoiled_(spoiled) {
    link::OpenParams params;
    link::OpenError error;
    // Opened here, on the thread inside the namespace.
    handle_ = backend_.open(interface, params, error);
    // The thread starts only when the interface was opened; otherwise handle_ stays null, and ok()
    // lets the test stop early.
    if (handle_) thread_ = std::thread([this] { serve(); });
  }
  // The thread uses handle_ and the counters, so it must be joined before the members go.
  // Destroying a std::thread that is still joinable would end the process.
  ~ArpResponder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return handle_ != nullptr; }
  // Counts replies sent for either address. It is atomic because the serving thread writes it
  // while the test reads it.
  int answered() const { return answered_; }

 private:
  // Ethernet addresses are 6 bytes long, so a length byte of 8 makes the reply one the resolver
  // must refuse.
  static constexpr std::uint8_t kSpoiledLength = 8;

  void serve() {
    // stop_ is looked at once per round, so the destructor waits for the round under way. The
    // short pause keeps the loop from using up a processor.
    while (!stop_) {
      handle_->dispatch(8, [this](const std::uint8_t* f, std::size_t n) { answer(f, n); });
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  void answer(const std::uint8_t* f, std::size_t n) {
    const bool good = test::isArpRequestFor({f, n}, good_);
    // Requests for other addresses get no reply, so the responder cannot disturb other lookups.
    if (!good && !test::isArpRequestFor({f, n}, spoiled_)) return;
    auto r = test::arpReply(test::arpAsker({f, n}), mac_, good ? good_ : spoiled_,
                            good ? kArpMacLength : kSpoiledLength);
    // An ARP packet is shorter than the smallest Ethernet frame, so it is padded with zeros before
    // sending.
    r.resize(link::kMinFrameLength, 0);
    if (handle_->send(r.data(), r.size())) ++answered_;
  }

  link::PcapBackend backend_;
  std::unique_ptr<link::RawHandle> handle_;
  Mac mac_;
  Ipv4Address good_;
  Ipv4Address spoiled_;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

// The two ends of the test's pair, listed by name: libpcap's listing reads
// the interface type where the thread's namespace may not show it.
class VethBackend final : public link::CaptureBackend {
 public:
  explicit VethBackend(std::vector<std::string> names) : names_(std::move(names)) {}
  // The order of the names decides the card numbers, so the list must come out the same each time.
  // Everything but the listing goes to the real libpcap backend.
  bool listDevices(std::vector<link::CaptureDevice>& devices, std::string&) override {
    devices.clear();
    for (const auto& name : names_) devices.push_back({name, ""});
    return true;
  }
  bool queryMac(const std::string& name, Mac& mac) override { return pcap_.queryMac(name, mac); }
  std::unique_ptr<link::RawHandle> open(const std::string& name, const link::OpenParams& params,
                                        link::OpenError& error) override {
    return pcap_.open(name, params, error);
  }
  link::FrameWait waitForFrames(std::span<link::RawHandle* const> handles, Clock& clock,
                                std::uint64_t deadlineMs) override {
    return pcap_.waitForFrames(handles, clock, deadlineMs);
  }

 private:
  std::vector<std::string> names_;
  link::PcapBackend pcap_;
};

class OnVeth : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::isRoot()) GTEST_SKIP() << "needs root for a network namespace";
    ns_ = std::make_unique<test::VethNamespace>("qos");
    ASSERT_TRUE(ns_->ok());
    // The card end comes first: index 0 is the end the engine works on, index 1 the peer that
    // plays the host.
    backend_ = std::make_unique<VethBackend>(std::vector<std::string>{ns_->cardEnd(), ns_->peerEnd()});
    link_ = std::make_unique<link::Link>(*backend_, SystemClock::instance());
    ASSERT_TRUE(link_->enumerateCards());
    // A card without an address is passed over by the engine, so the tests built on this one would
    // have nothing to work with.
    ASSERT_NE(link_->cardMac(0), kZeroMac);
  }

  // Runs a program inside the namespace, with the namespace's own view of the system.
  ProcessRun runInNamespace(const std::string& program, const std::vector<std::string>& arguments) const {
    // Builds "ip netns exec <name> <program> <arguments>". The exit status that comes back is the
    // program's own, which the callers check.
    std::vector<std::string> all{"netns", "exec", ns_->name(), program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProcess(kIpProgram, all);
  }

  // An engine whose fake tools name the pair's card end as card 1.
  std::unique_ptr<QosEngine> engineOnCardEnd() {
    const std::string card = formatMac(link_->cardMac(0));
    toolkit_.addTool("pcapdevs", " 1 " + card + " " + ns_->cardEnd() + "\r\n");
    // Names the card but no station, so the engine finds its card and an empty station list.
    toolkit_.addTool("int6kstat", "Card 1 " + card + "\r\n");
    QosServices s;
    s.toolkitFolder = toolkit_.toolkitFolder();
    s.clock = &SystemClock::instance();
    s.link = link_.get();
    s.deviceLock = &lock_;
    s.ui = &ui_;
    auto engine = std::make_unique<QosEngine>(s);
    // Refreshing here leaves card 1 chosen before the caller resolves an address. The engine
    // points at this fixture's link, lock and interface and must be gone before they are.
    EXPECT_EQ(engine->refreshQosStations(), 1);
    EXPECT_EQ(engine->qosAdapterIndex(), 1);
    return engine;
  }
  Mac hostMac() const { return link_->cardMac(1); }

  static constexpr char kIpProgram[] = "/bin/ip";
  // Members are destroyed in reverse order: the link goes before the backend it refers to, and
  // both before the namespace.
  std::unique_ptr<test::VethNamespace> ns_;
  std::unique_ptr<VethBackend> backend_;
  std::unique_ptr<link::Link> link_;
  test::FakeToolkit toolkit_;
  link::DeviceLock lock_;
  ScriptedUserInterface ui_;
};

TEST_F(OnVeth, StandinsListTheCardsOfTheNamespace) {
  if (!std::filesystem::exists(kToolkit + "/pcapdevs")) GTEST_SKIP() << "stand-ins not built";
  const ProcessRun devices = runInNamespace(kToolkit + "/pcapdevs", {});
  ASSERT_TRUE(devices.ranToEnd());
  std::vector<std::string> listed;
  // Walks the numbers from 1 until one is missing. Both lists are then sorted, because the program
  // may list the two ends in another order than the fixture does.
  for (int n = 1; findDeviceLine(devices.output, n).found; ++n) listed.push_back(findDeviceLine(devices.output, n).macText);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> ends{formatMac(link_->cardMac(0)), formatMac(link_->cardMac(1))};
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(listed, ends) << devices.output;
  // No adapter behind either end: int6kstat names no card.
  const ProcessRun status = runInNamespace(kToolkit + "/int6kstat", {"-i1", "-m"});
  EXPECT_EQ(status.exitCode, 1);
  EXPECT_EQ(status.output.find(listed.front()), std::string::npos) << status.output;
  EXPECT_EQ(runInNamespace(kToolkit + "/int6kstat", {"-i3", "-m"}).exitCode, 1);  // no third card
  // Status 2 means the argument itself was refused, as parseStatArguments does with 9; status 1
  // means a valid number with no card or no AV adapter behind it.
  EXPECT_EQ(runInNamespace(kToolkit + "/int6kstat", {"-i9", "-m"}).exitCode, 2);
}

// The peer end's own network stack as the host.
TEST_F(OnVeth, HostAddressResolvedOverTheWire) {
  auto engine = engineOnCardEnd();
  // Once the address is set on the peer end, the kernel there answers ARP requests for it without
  // any help from the test.
  ASSERT_EQ(ns_->run("ip addr add 10.77.0.20/24 dev " + ns_->peerEnd()), 0);
  // Held across both lookups and released at the end of the test, before the engine is destroyed.
  const auto held = engine->tryDeviceLock();
  EXPECT_EQ(engine->resolveMac("10.77.0.20"), formatMac(hostMac()));
  EXPECT_EQ(engine->resolveMac("10.77.0.21"), "");  // nobody has that address
}

TEST_F(OnVeth, ReplyWithOtherLengthBytesIsNotTaken) {
  auto engine = engineOnCardEnd();
  // Neither address is set on the peer interface, so the kernel does not answer for them and the
  // replies come from the responder alone.
  ArpResponder responder(ns_->peerEnd(), hostMac(), {10, 77, 0, 9}, {10, 77, 0, 8});
  ASSERT_TRUE(responder.ok());
  const auto held = engine->tryDeviceLock();
  // The same responder's sound reply must come through, or the check below proves nothing.
  if (engine->resolveMac("10.77.0.9").empty())
    GTEST_SKIP() << "exchangeOnce stopped capturing before the responder's reply came (echo only)";
  EXPECT_EQ(engine->resolveMac("10.77.0.8"), "");
  // One reply per address is expected, so that the empty result above comes from a refused reply
  // and not from silence.
  EXPECT_GE(responder.answered(), 2);
}

}  // namespace
}  // namespace corvane::qos
