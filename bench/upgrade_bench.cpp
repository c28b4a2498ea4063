// SPDX-License-Identifier: GPL-3.0-or-later
// Figure 4: the AV upgrade of a 300,000-byte image and a 7,992-byte
// parameter block, and the Turbo upgrade of a 100,000-byte image with a
// 960-byte configuration, each on a fresh simulated local device over the
// in-process wire with real waits. The AV figure runs from the probe to the
// device's commit confirmation; the worker's pause before "Success" comes
// on top of it and is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "harness/upgrade_floors.h"
#include "harness/scenarios.h"
#include "harness/sim_process.h"
#include "harness/statistics.h"
#include "link/adapter_table.h"
#include "link/helper_backend.h"
#include "link/pcap_backend.h"
#include "support/netns.h"
#include "app/device_stack.h"
#include "platform/scripted_user_interface.h"
#include "sim/av_images.h"
#include "upgrade/av_upgrade.h"
#include "upgrade/turbo_upgrade.h"

namespace corvane::bench {
namespace {

// Times whole firmware upgrades and hands each run's time to SetIterationTime, so that only the
// span between start and that call counts and the setup around it does not. The in-process
// benchmarks build an UpgradeRig inside the loop, so each iteration meets a new simulated device,
// while the veth benchmark keeps one SimProcess and one opened card for its whole call. Images and
// blocks are written as files to a Folder that is removed when the benchmark function returns. The
// AV runs probe first, because the upgrade call takes the commit flag that the probe is given to
// fill.
constexpr std::size_t kAvImageBytes = 300000;
constexpr std::size_t kTurboImageBytes = 100000;
constexpr std::size_t kTurboConfigBytes = 960;
constexpr char kTurboScenario[] = "turbo";
constexpr char kAvChip[] = "INT6400";
constexpr int kUpgradeRepetitions = 5;

using Bytes = std::vector<std::uint8_t>;

// SetIterationTime expects seconds, hence the plain double. The steady clock keeps changes of the
// system time out of the figure.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A failed open leaves the stream in a failed state in which write does nothing, so one test at
// the end covers a failed open and a failed write.
bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A sound two-image chain of exactly `bytes` bytes.
Bytes firmwareImageOf(std::size_t bytes) {
  constexpr std::size_t kProbe = 4096;
  const std::string text = "INT6400-MAC-4-4-4499-00-4100-20110101-FINAL-B";
  // A trial image shows how many bytes are added around the requested size. If the trial came out
  // at 4,296 bytes, the overhead would be 200 and a 300,000-byte image would be requested as
  // 299,800. This holds as long as the overhead is the same for both sizes, and `bytes` must not
  // be below it, since the unsigned subtraction would wrap.
  const std::size_t overhead = sim::makeFirmwareImage(text, kProbe).size() - kProbe;
  return sim::makeFirmwareImage(text, bytes - overhead);
}

// Fills the buffer with a repeatable pattern: with seed 1 the bytes run 1, 32, 63, and at index 9
// the sum 280 is cut to 24. As 31 is odd, the pattern goes through all 256 values before it
// repeats.
Bytes patterned(std::size_t bytes, std::uint8_t seed) {
  Bytes out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return out;
}

// One card of a scenario opened, with the device stack an upgrade works with
// (as the command line's, without a working folder).
struct UpgradeRig {
  explicit UpgradeRig(const std::string& scenario)
      : network(sim::makeSimulatedNetwork(scenario, SystemClock::instance(), error)) {
    if (!network) return;
    stack = std::make_unique<app::DeviceStack>(*network, SystemClock::instance(), ui, app::DeviceStackSetup{});
    opened = stack->call([this] { return stack->link.enumerateCards() && stack->link.openAllCards(); });
  }
  Mac localMac() const {
    for (const sim::SimDeviceInfo& info : network->scenario().deviceInfo())
      if (info.card == 0) return info.mac;
    return kZeroMac;
  }
  std::string error;
  std::unique_ptr<sim::SimulatedNetwork> network;
  ScriptedUserInterface ui;  // answers Yes and OK
  std::unique_ptr<app::DeviceStack> stack;
  bool opened = false;
};

// A scratch directory for one process, removed with all its contents at the end of the scope. The
// process id keeps two running benchmarks apart, but two Folder objects in the same process share
// one path, so they must not be alive together: the first to go would delete the other's files.
class Folder {
 public:
  Folder() : path_(std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_AvUpgrade(benchmark::State& state) {
  Folder folder;
  const std::filesystem::path nvm = folder.path() / "image.nvm";
  const std::filesystem::path pib = folder.path() / "block.pib";
  const Bytes image = firmwareImageOf(kAvImageBytes);
  if (image.size() != kAvImageBytes || !writeFile(nvm, image)) return state.SkipWithError("cannot make the image");
  for (auto _ : state) {
    UpgradeRig rig(kHomeAv);
    if (!rig.opened) return state.SkipWithError("cannot open the simulated card");
    const Mac local = rig.localMac();
    const Bytes block = sim::makeParameterBlock(local, security::defaultNetworkKey(security::Family::Av));
    if (!writeFile(pib, block)) return state.SkipWithError("cannot write the parameter block");
    const std::size_t deviceBlock = rig.network->scenario().avDevice(local)->parameterBlock().size();
    state.counters["floor_ms"] = avUpgradeFloorMs(image.size(), block.size(), deviceBlock);
    state.counters["limit_ms"] = avUpgradeLimitMs(image.size(), block.size(), deviceBlock,
                                                  rig.network->scenario().medium().replyLatencyMs());

    upgrade::UpgradeServices services(rig.stack->layer, rig.stack->lock, rig.ui, folder.path().string());
    const upgrade::LocalTarget target{0, local, kAvChip};
    const upgrade::AvUpgradeResult result = rig.stack->call([&] {
      const auto start = std::chrono::steady_clock::now();
      bool commit = false;
      upgrade::probeUpgradeMode(services, target, commit);
      upgrade::AvUpgradeResult done = upgrade::upgradeAvLocalDevice(services, target, {nvm.string(), pib.string(), commit});
      state.SetIterationTime(secondsSince(start));
      return done;
    });
    if (result.outcome != upgrade::UpgradeOutcome::Succeeded) return state.SkipWithError("the AV upgrade failed");
    if (rig.network->scenario().avDevice(local)->module(1) != image)
      return state.SkipWithError("the device does not hold the image");
    state.counters["requests"] = static_cast<double>(result.requestsSent);
    std::filesystem::remove(result.backupPath);
  }
}

// The AV upgrade over a veth pair, corvane-sim playing home-av on the peer
// end: arg 0 opens the card through libpcap in process, arg 1 through the
// capture helper, so that the two figures show what the helper costs.
// corvane-sim's device is not looked at: its commit confirmation ends the run.
void BM_AvUpgradeOverVeth(benchmark::State& state) {
  if (!test::isRoot()) return state.SkipWithError("needs root for a network namespace");
  const bool throughHelper = state.range(0) == 1;
  test::VethNamespace ns{"bup", test::VethLayout::SeparatePeer};
  if (!ns.ok()) return state.SkipWithError("could not build the veth pair");
  SimProcess sim(ns.peerNamespace(), ns.peerEnd(), kHomeAv);
  std::string error;
  auto reference = sim::makeSimulatedNetwork(kHomeAv, SystemClock::instance(), error);
  if (!sim.running() || !reference) return state.SkipWithError("corvane-sim did not start");
  Mac local = kZeroMac;
  for (const sim::SimDeviceInfo& info : reference->scenario().deviceInfo())
    if (info.card == 0) local = info.mac;
  Folder folder;
  const std::filesystem::path nvm = folder.path() / "image.nvm";
  const std::filesystem::path pib = folder.path() / "block.pib";
  const Bytes image = firmwareImageOf(kAvImageBytes);
  const Bytes block = sim::makeParameterBlock(local, security::defaultNetworkKey(security::Family::Av));
  if (!writeFile(nvm, image) || !writeFile(pib, block)) return state.SkipWithError("cannot write the files");
  state.counters["floor_ms"] = avUpgradeFloorMs(image.size(), block.size(),
                                                reference->scenario().avDevice(local)->parameterBlock().size());

  link::HelperStartError startError;
  std::unique_ptr<link::CaptureBackend> backend =
      throughHelper ? std::unique_ptr<link::CaptureBackend>(
                          link::HelperBackend::start(builtProgram("libexec/corvane/corvane-capture"), startError))
                    : std::make_unique<link::PcapBackend>();
  if (!backend) return state.SkipWithError("the capture helper did not start");
  ScriptedUserInterface ui;
  app::DeviceStack stack(*backend, SystemClock::instance(), ui, {});
  stack.call([&] {
    if (!stack.link.openAllCards() || !stack.link.isOpen(0)) return state.SkipWithError("cannot open the card");
    upgrade::UpgradeServices services(stack.layer, stack.lock, ui, folder.path().string());
    const upgrade::LocalTarget target{0, local, kAvChip};
    // corvane-sim answers once it has opened its interface.
    constexpr int kReadyAttempts = 100;
    bool commit = false;
    for (int attempt = 0; attempt < kReadyAttempts && !upgrade::probeUpgradeMode(services, target, commit);
         ++attempt) {
    }
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      upgrade::probeUpgradeMode(services, target, commit);
      const upgrade::AvUpgradeResult result =
          upgrade::upgradeAvLocalDevice(services, target, {nvm.string(), pib.string(), commit});
      state.SetIterationTime(secondsSince(start));
      if (result.outcome != upgrade::UpgradeOutcome::Succeeded) return state.SkipWithError("the AV upgrade failed");
      state.counters["requests"] = static_cast<double>(result.requestsSent);
      std::filesystem::remove(result.backupPath);
    }
  });
}

void BM_TurboUpgrade(benchmark::State& state) {
  Folder folder;
  const std::filesystem::path img = folder.path() / "image.img";
  const std::filesystem::path cfg = folder.path() / "config.cfg";
  if (!writeFile(img, patterned(kTurboImageBytes, 1)) || !writeFile(cfg, patterned(kTurboConfigBytes, 2)))
    return state.SkipWithError("cannot write the files");
  state.counters["floor_ms"] = turboUpgradeFloorMs(kTurboImageBytes, kTurboConfigBytes);
  for (auto _ : state) {
    UpgradeRig rig(kTurboScenario);
    if (!rig.opened) return state.SkipWithError("cannot open the simulated card");
    upgrade::FixedLocalDevice device(0, upgrade::LocalFamily::Turbo, rig.localMac());
    upgrade::TurboUpgrade turbo(
        upgrade::UpgradeServices(rig.stack->layer, rig.stack->lock, rig.ui, folder.path().string()), device);
    const int result = rig.stack->call([&] {
      const auto start = std::chrono::steady_clock::now();
      const int done = turbo.upgradeTurboLocalDevice(img.string(), cfg.string());
      state.SetIterationTime(secondsSince(start));
      return done;
    });
    if (result == 0) return state.SkipWithError("the Turbo upgrade failed");
  }
}

}  // namespace

// With one iteration per repetition, each of the repetitions is a single upgrade, so the spread is
// that between whole upgrades.
BENCHMARK(BM_AvUpgrade)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b, kUpgradeRepetitions);
});
// The argument becomes state.range(0) and is shown as "helper" in the name of the run.
BENCHMARK(BM_AvUpgradeOverVeth)
    ->ArgName("helper")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](auto* b) { withSpread(b, kUpgradeRepetitions); });
BENCHMARK(BM_TurboUpgrade)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b, kUpgradeRepetitions);
});

}  // namespace corvane::bench

BENCHMARK_MAIN();
