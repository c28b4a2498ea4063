// SPDX-License-Identifier: GPL-3.0-or-later
// Figures 1 and 2: the time from the engine's start to the first complete
// device list on home-av, over the in-process wire and over a veth pair
// with corvane-sim, and the cost of one full scan step with 1, 2 and 8
// cards. Real waits (SystemClock): the time is what a user waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/floors.h"
#include "harness/scan_stack.h"
#include "harness/scenarios.h"
#include "harness/sim_process.h"
#include "harness/statistics.h"
#include "link/helper_backend.h"
#include "link/pcap_backend.h"
#include "link/sim_wire.h"
#include "mme/frame_layout.h"
#include "sim/scenario.h"
#include "support/netns.h"

namespace corvane::bench {
namespace {

constexpr int kListCard = 0;
constexpr std::uint64_t kListLimitMs = 20000;  // a list that takes longer is a fault
constexpr std::uint64_t kSimReadyLimitMs = 10000;
constexpr double kMsPerSecond = 1000.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportFloor(benchmark::State& state, double floorMs) { state.counters["floor_ms"] = floorMs; }

// What every full step pays before its first frame: the cards closed and opened again.
void reportReopen(benchmark::State& state, link::Link& link) {
  const auto closing = std::chrono::steady_clock::now();
  link.closeAllCards();
  state.counters["close_ms"] = secondsSince(closing) * kMsPerSecond;
  const auto opening = std::chrono::steady_clock::now();
  link.openAllCards();
  state.counters["open_ms"] = secondsSince(opening) * kMsPerSecond;
}

// One run: a clean stack, the engine started, ticks until the list is complete.
bool timeFirstList(benchmark::State& state, link::CaptureBackend& backend, const ScanShape& shape,
                   double roundTripMs = 0) {
  ScanStack stack(backend, SystemClock::instance());
  auto complete = [&] { return stack.listComplete(kListCard, shape.stations); };
  const auto start = std::chrono::steady_clock::now();
  if (!stack.start()) {
    state.SkipWithError("no local device found");
    return false;
  }
  state.counters["step_ms"] = secondsSince(start) * kMsPerSecond;
  if (!complete() && !stack.tickUntil(complete, kListLimitMs)) {
    state.SkipWithError("the list never became complete");
    return false;
  }
  state.SetIterationTime(secondsSince(start));
  state.counters["rate_tick_ms"] = static_cast<double>(stack.lastTickMs());
  reportFloor(state, firstListFloorMs(shape));
  state.counters["step_floor_ms"] = fullStepFloorMs(shape);
  state.counters["rate_floor_ms"] = ratePhaseFloorMs(shape);
  if (roundTripMs > 0) {
    state.counters["limit_ms"] = firstListLimitMs(shape, roundTripMs);
    // The first start runs phases 1 to 3 too: the start is the whole list.
    state.counters["step_limit_ms"] = firstListLimitMs(shape, roundTripMs);
  }
  reportReopen(state, stack.link);
  stack.discovery.stopScanning();
  return true;
}

void BM_FirstListInProcess(benchmark::State& state) {
  std::string error;
  for (auto _ : state) {
    // A fresh network each run: the adapters start as they do when plugged in.
    auto network = simulatedNetwork(homeAvWithCards(1), SystemClock::instance(), error);
    if (!network) return state.SkipWithError(error.c_str());
    if (!timeFirstList(state, *network, shapeOf(network->scenario()), network->scenario().medium().replyLatencyMs()))
      return;
  }
}

// Asks the card's local device for its version until corvane-sim answers.
bool simAnswers(link::CaptureBackend& backend) {
  Clock& clock = SystemClock::instance();
  const std::uint64_t start = clock.nowMs();
  ScanStack probe(backend, clock);
  return probe.call([&] {
    std::lock_guard hold(probe.lock);
    if (!probe.link.enumerateCards() || !probe.link.openAllCards()) return false;
    mme::AvResult confirmation;
    while (clock.nowMs() - start < kSimReadyLimitMs) {
      probe.layer.sendAvRequest(0, mme::kAvLocalAddress, mme::kMsgGetVersion);
      if (probe.layer.waitForConfirm(mme::kMsgGetVersion, confirmation)) return true;
    }
    return false;
  });
}

// The round trip to the card's local device on this backend: the median
// of a few get-version exchanges. 0 when it never answered.
double measuredRoundTripMs(link::CaptureBackend& backend) {
  constexpr int kExchanges = 21;
  ScanStack probe(backend, SystemClock::instance());
  std::vector<double> times;
  probe.call([&] {
    std::lock_guard hold(probe.lock);
    if (!probe.link.enumerateCards() || !probe.link.openAllCards()) return;
    mme::AvResult confirmation;
    for (int i = 0; i < kExchanges; ++i) {
      const auto start = std::chrono::steady_clock::now();
      probe.layer.sendAvRequest(0, mme::kAvLocalAddress, mme::kMsgGetVersion);
      if (probe.layer.waitForConfirm(mme::kMsgGetVersion, confirmation))
        times.push_back(secondsSince(start) * kMsPerSecond);
    }
  });
  if (times.empty()) return 0;
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

// home-av played by corvane-sim on the peer end of a veth pair, the card
// end in this thread's namespace. Null with the reason in `error` when
// it cannot be had.
struct VethSim {
  static std::unique_ptr<VethSim> make(std::string& error) {
    if (!test::isRoot()) {
      error = "needs root for a network namespace";
      return nullptr;
    }
    auto veth = std::make_unique<VethSim>();
    if (!veth->ns.ok()) error = "could not build the veth pair";
    else if (!veth->sim.running() || !simAnswers(veth->pcap)) error = "corvane-sim never answered";
    else if ((veth->roundTripMs = measuredRoundTripMs(veth->pcap)) <= 0) error = "no round trip could be timed";
    else return veth;
    return nullptr;
  }
  // The shape of the scenario corvane-sim plays.
  static ScanShape shape() {
    std::string error;
    return shapeOf(simulatedNetwork(homeAvWithCards(1), SystemClock::instance(), error)->scenario());
  }

  // The same card through the capture helper, started in this namespace.
  link::HelperBackend* helper() {
    link::HelperStartError error;
    if (!helper_) helper_ = link::HelperBackend::start(builtProgram("libexec/corvane/corvane-capture"), error);
    return helper_.get();
  }

  test::VethNamespace ns{"bench", test::VethLayout::SeparatePeer};
  SimProcess sim{ns.peerNamespace(), ns.peerEnd(), kHomeAv};
  link::PcapBackend pcap;
  double roundTripMs = 0;  // to corvane-sim's local device over libpcap, measured

 private:
  std::unique_ptr<link::HelperBackend> helper_;
};

void BM_FirstListOverVeth(benchmark::State& state) {
  std::string error;
  auto veth = VethSim::make(error);
  if (!veth) return state.SkipWithError(error.c_str());
  const ScanShape shape = VethSim::shape();
  for (auto _ : state)
    if (!timeFirstList(state, veth->pcap, shape, veth->roundTripMs)) return;
}

// One cycle of a running engine: from the end of a phase 1 tick to the end of the next.
void BM_ScanCycle(benchmark::State& state) {
  Clock& clock = SystemClock::instance();
  std::string error;
  auto network = simulatedNetwork(homeAvWithCards(1), clock, error);
  if (!network) return state.SkipWithError(error.c_str());
  ScanStack stack(*network, clock);
  if (!stack.start()) return state.SkipWithError("no local device found");
  auto phaseIs = [&](int phase) { return [&stack, phase] { return stack.discovery.scanPhase() == phase; }; };
  constexpr int kAfterPhase1 = 2;
  constexpr int kAfterPhase2 = 3;
  constexpr std::uint64_t kCycleLimitMs = 20000;
  stack.tickUntil(phaseIs(kAfterPhase1), kCycleLimitMs);
  reportFloor(state, cycleFloorMs(shapeOf(network->scenario()), stack.discovery.timerIntervalMs(), kScanPeriod));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool ended =
        stack.tickUntil(phaseIs(kAfterPhase2), kCycleLimitMs) && stack.tickUntil(phaseIs(kAfterPhase1), kCycleLimitMs);
    if (!ended) return state.SkipWithError("the cycle never ended");
    state.SetIterationTime(secondsSince(start));
  }
}

// A host on the card's segment that sends HomePlug 1.0 vendor replies to the
// card, one every half millisecond or so (a flood of the kind that made
// scans last several times longer), until it is destroyed.
class ReplyFlood {
 public:
  ReplyFlood(link::SimWire& wire, std::string interface, const Mac& card)
      : wire_(wire), interface_(std::move(interface)), frame_(kFrameLength, 0) {
    std::copy(card.begin(), card.end(), frame_.begin());
    std::copy(kRogue.begin(), kRogue.end(), frame_.begin() + 6);
    frame_[12] = 0x88;
    frame_[13] = 0x7B;
    frame_[14] = 1;     // one entry
    frame_[15] = 0x1F;  // the vendor entry
    frame_[16] = 4;
    frame_[17] = 0x00;  // the vendor's identifier
    frame_[18] = 0x04;
    frame_[19] = 0x87;
    frame_[20] = 0xFF;  // a reply of a code the program never asks for
    thread_ = std::thread([this] { run(); });
  }
  ~ReplyFlood() {
    stop_ = true;
    thread_.join();
  }
  ReplyFlood(const ReplyFlood&) = delete;
  ReplyFlood& operator=(const ReplyFlood&) = delete;
  long sent() const { return sent_; }

 private:
  static constexpr std::size_t kFrameLength = 60;
  static constexpr Mac kRogue{0x00, 0xB0, 0x52, 0x66, 0x66, 0x66};
  void run() {
    while (!stop_) {
      wire_.inject(interface_, frame_);
      ++sent_;
      std::this_thread::sleep_for(std::chrono::microseconds(kGapUs));
    }
  }
  static constexpr int kGapUs = 500;
  link::SimWire& wire_;
  std::string interface_;
  std::vector<std::uint8_t> frame_;
  std::atomic<bool> stop_{false};
  std::atomic<long> sent_{0};
  std::thread thread_;
};

// One scan cycle quiet, then one under a flood of replies to the card: the
// flooded cycle is the figure, the quiet one beside it, and the limit is
// half as long again as the quiet one.
void BM_ScanCycleFlooded(benchmark::State& state) {
  Clock& clock = SystemClock::instance();
  std::string error;
  auto network = simulatedNetwork(homeAvWithCards(1), clock, error);
  if (!network) return state.SkipWithError(error.c_str());
  ScanStack stack(*network, clock);
  if (!stack.start()) return state.SkipWithError("no local device found");
  auto phaseIs = [&](int phase) { return [&stack, phase] { return stack.discovery.scanPhase() == phase; }; };
  constexpr int kAfterPhase1 = 2;
  constexpr int kAfterPhase2 = 3;
  constexpr std::uint64_t kCycleLimitMs = 60000;
  const auto cycle = [&]() -> double {
    const auto start = std::chrono::steady_clock::now();
    const bool ended =
        stack.tickUntil(phaseIs(kAfterPhase2), kCycleLimitMs) && stack.tickUntil(phaseIs(kAfterPhase1), kCycleLimitMs);
    return ended ? secondsSince(start) : -1;
  };
  stack.tickUntil(phaseIs(kAfterPhase1), kCycleLimitMs);
  for (auto _ : state) {
    const double quiet = cycle();
    double flooded = -1;
    double perSecond = 0;
    {
      ReplyFlood flood(network->wire(), stack.link.deviceName(0), stack.link.cardMac(0));
      flooded = cycle();
      perSecond = flooded > 0 ? static_cast<double>(flood.sent()) / flooded : 0;
    }
    if (quiet < 0 || flooded < 0) return state.SkipWithError("the cycle never ended");
    state.SetIterationTime(flooded);
    state.counters["quiet_ms"] = quiet * kMsPerSecond;
    state.counters["limit_ms"] = quiet * kMsPerSecond * 1.5;
    state.counters["flood_per_s"] = perSecond;
  }
}

// Full steps after the first: the local device's record exists, as in a running program.
void timeFullSteps(benchmark::State& state, link::CaptureBackend& backend, const ScanShape& shape,
                   double roundTripMs = 0) {
  ScanStack stack(backend, SystemClock::instance());
  if (!stack.start()) return state.SkipWithError("no local device found");
  reportFloor(state, fullStepFloorMs(shape));
  if (roundTripMs > 0) state.counters["limit_ms"] = fullStepLimitMs(shape, roundTripMs);
  stack.call([&] {
    std::lock_guard hold(stack.lock);
    for (auto _ : state) benchmark::DoNotOptimize(stack.discovery.runFullScanStep());
    stack.discovery.stopScanning();
  });
}

void BM_FullScanStep(benchmark::State& state) {
  std::string error;
  auto network =
      simulatedNetwork(homeAvWithCards(static_cast<int>(state.range(0))), SystemClock::instance(), error);
  if (!network) return state.SkipWithError(error.c_str());
  timeFullSteps(state, *network, shapeOf(network->scenario()), network->scenario().medium().replyLatencyMs());
}

// A full step on the turbo scenario's adapter.
void BM_FullScanStepTurbo(benchmark::State& state) {
  std::string error;
  auto network = sim::makeSimulatedNetwork("turbo", SystemClock::instance(), error);
  if (!network) return state.SkipWithError(error.c_str());
  ScanStack stack(*network, SystemClock::instance());
  if (!stack.start()) return state.SkipWithError("no local device found");
  if (!stack.discovery.currentIsTurbo()) return state.SkipWithError("the local device is not Turbo");
  state.counters["limit_ms"] = turboFullStepLimitMs(network->scenario().medium().replyLatencyMs());
  stack.call([&] {
    std::lock_guard hold(stack.lock);
    for (auto _ : state) benchmark::DoNotOptimize(stack.discovery.runFullScanStep());
    stack.discovery.stopScanning();
  });
}

// The same on libpcap: the cards' handles are really closed and opened again.
void BM_FullScanStepOverVeth(benchmark::State& state) {
  std::string error;
  auto veth = VethSim::make(error);
  if (!veth) return state.SkipWithError(error.c_str());
  timeFullSteps(state, veth->pcap, VethSim::shape(), veth->roundTripMs);
  state.counters["round_trip_ms"] = veth->roundTripMs;
}

// The same through the capture helper: every frame and every open crosses its socket.
void BM_FullScanStepThroughHelper(benchmark::State& state) {
  std::string error;
  auto veth = VethSim::make(error);
  if (!veth) return state.SkipWithError(error.c_str());
  link::HelperBackend* helper = veth->helper();
  if (!helper) return state.SkipWithError("the capture helper did not start");
  timeFullSteps(state, *helper, VethSim::shape());
}

}  // namespace

BENCHMARK(BM_FirstListInProcess)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b);
});
BENCHMARK(BM_FirstListOverVeth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b);
});
BENCHMARK(BM_ScanCycle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b, kShortRepetitions);
});
BENCHMARK(BM_ScanCycleFlooded)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b, kShortRepetitions);
});
BENCHMARK(BM_FullScanStep)
    ->ArgName("cards")
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply([](auto* b) { withSpread(b); });
BENCHMARK(BM_FullScanStepTurbo)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b);
});
BENCHMARK(BM_FullScanStepOverVeth)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b);
});
BENCHMARK(BM_FullScanStepThroughHelper)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b);
});

}  // namespace corvane::bench

BENCHMARK_MAIN();
