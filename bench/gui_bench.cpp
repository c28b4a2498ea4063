// SPDX-License-Identifier: GPL-3.0-or-later
// Figure 2, the GUI half: the longest time the user-interface thread is
// blocked during one scan cycle. The Main page runs offscreen on home-av
// with its scan ticking on the device worker in real time; a probe timer that should fire every
// millisecond records the longest gap between two of its ticks. One cycle
// runs from the end of a phase 1 tick to the end of the next.
//
// Figure 6: the Link page, from Refresh to its tone-map plot drawn, beside
// its limit: 1.5 times the round trips the reading needed, each as long as
// one get-version exchange with the local adapter, plus 30 ms of drawing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "app/session.h"
#include "app/stream_user_interface.h"
#include "diagnostics/link_page.h"
#include "harness/floors.h"
#include "harness/scenarios.h"
#include "harness/statistics.h"
#include "ui/device_core.h"
#include "ui/main_page.h"
#include "mme/av_encoders.h"
#include <array>
#include <atomic>
#include <mutex>

namespace corvane::bench {
namespace {

constexpr int kProbeIntervalMs = 1;
constexpr int kCycleLimitMs = 20000;
constexpr int kAfterPhase1 = 2;
constexpr double kMsPerSecond = 1000.0;

// The longest gap between two ticks of a timer that should fire every millisecond.
class BlockProbe {
 public:
  BlockProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longestNs_ = std::max(longestNs_, now - lastNs_);
      lastNs_ = now;
    });
  }
  void start() {
    clock_.start();
    lastNs_ = 0;
    longestNs_ = 0;
    timer_.start(kProbeIntervalMs);
  }
  void stop() { timer_.stop(); }
  // The longest gap less the interval the probe asked for.
  double longestBlockMs() const { return std::max(0.0, longestNs_ / 1e6 - kProbeIntervalMs); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 longestNs_ = 0;
};

// The program's layers as the GUI builds them, in a fresh working folder.
struct GuiRun {
  explicit GuiRun(std::unique_ptr<sim::SimulatedNetwork> network, const std::string& folder)
      : ui(stderr), session(options(std::move(network), folder), ui) {
    session.resolveFolders();
    session.loadPreferences();
    session.connectBackend();
  }
  static app::SessionOptions options(std::unique_ptr<sim::SimulatedNetwork> network, const std::string& folder) {
    app::SessionOptions o;
    o.workingFolder = folder;
    o.lockPath = folder + "/corvane.lock";
    o.backend = std::move(network);
    return o;
  }
  app::StreamUserInterface ui;
  app::Session session;
};

void BM_GuiLongestBlock(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    std::string error;
    auto network = simulatedNetwork(homeAvWithCards(1), SystemClock::instance(), error);
    if (!network) return state.SkipWithError(error.c_str());
    const ScanShape shape = shapeOf(network->scenario());
    GuiRun run(std::move(network), folder.path().toStdString());
    ui::DeviceCore core(run.session);

    QEventLoop loop;
    BlockProbe probe;
    // The engine ticks on the device worker, as in the program; the probe and
    // the loop hear of the cycle's ends through queued calls.
    std::atomic<double> longestTickMs = 0;
    int phase1Ticks = 0;  // on the worker only
    core.worker.setTicker([&] {
      QElapsedTimer tick;
      tick.start();
      core.discovery.scanTimerTick();
      if (phase1Ticks > 0) longestTickMs = std::max(longestTickMs.load(), tick.nsecsElapsed() / 1e6);
      if (core.discovery.scanPhase() != kAfterPhase1) return;
      if (++phase1Ticks == 1)
        QMetaObject::invokeMethod(&loop, [&probe] { probe.start(); }, Qt::QueuedConnection);
      else
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    core.discovery.services.timerChanged = [&](bool running, unsigned intervalMs) {
      core.worker.setTicking(running, intervalMs);
    };
    ui::MainPage page(ui::MainPageContext{core, folder.path(), nullptr, {}});
    page.show();
    page.onActivated();
    QTimer::singleShot(kCycleLimitMs, &loop, [&] { loop.exit(1); });
    if (loop.exec() != 0) return state.SkipWithError("the cycle never ended");
    probe.stop();
    state.SetIterationTime(probe.longestBlockMs() / kMsPerSecond);
    state.counters["longest_tick_ms"] = longestTickMs.load();
    state.counters["floor_ms"] = fullStepFloorMs(shape);
    core.worker.run([&] { core.discovery.stopScanning(); });
  }
}

constexpr double kDrawingAllowanceMs = 30;
constexpr double kRoundTripFactor = 1.5;
constexpr char kLinkStation[] = "00:B0:52:5C:A0:03";

// One get-version exchange with the local adapter: what a round trip costs here.
double roundTripMs(ui::DeviceCore& core, link::DeviceLock& lock) {
  std::lock_guard hold(lock);
  std::array<std::uint8_t, mme::kAvRequestBufferSize> frame{};
  const std::size_t length =
      mme::encodeGetVersion(core.session.link().cardMac(core.discovery.currentCard()), mme::kAvLocalAddress, frame);
  QElapsedTimer clock;
  clock.start();
  mme::AvResult confirm;
  const int card = core.discovery.currentCard();
  if (!core.layer.exchange(card, std::span(frame.data(), length), mme::kConfirmWaitMs, confirm).answered()) return 0;
  return clock.nsecsElapsed() / 1e6;
}

void BM_LinkPageRefresh(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    std::string error;
    auto network = simulatedNetwork(homeAvWithCards(1), SystemClock::instance(), error);
    if (!network) return state.SkipWithError(error.c_str());
    GuiRun run(std::move(network), folder.path().toStdString());
    ui::DeviceCore core(run.session);
    link::DeviceLock& lock = run.session.deviceLock();
    {
      std::lock_guard hold(lock);
      run.session.link().openAllCards();
      if (!core.discovery.detectAvLocalDevices()) return state.SkipWithError("no local adapter");
      core.discovery.setCurrentCard(0);
    }
    const double tripMs = roundTripMs(core, lock);
    diagnostics::LinkPage page({core.layer, core.discovery, core.database, lock, run.ui, folder.path(), core.worker});
    page.resize(800, 600);
    page.show();
    page.stations()->addItem(kLinkStation, kLinkStation);
    QEventLoop loop;
    QObject::connect(&page, &diagnostics::LinkPage::readingShown, &loop, [&loop](bool ok) { loop.exit(ok ? 0 : 1); });
    QTimer::singleShot(kCycleLimitMs, &loop, [&] { loop.exit(2); });
    QElapsedTimer clock;
    clock.start();
    page.refresh();
    if (loop.exec() != 0) return state.SkipWithError("no tone map was shown");
    const double elapsedMs = clock.nsecsElapsed() / 1e6;
    const int trips = page.shown().roundTrips;
    state.SetIterationTime(elapsedMs / kMsPerSecond);
    state.counters["round_trips"] = trips;
    state.counters["round_trip_ms"] = tripMs;
    state.counters["limit_ms"] = kRoundTripFactor * trips * tripMs + kDrawingAllowanceMs;
  }
}

}  // namespace

BENCHMARK(BM_LinkPageRefresh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b);
});

BENCHMARK(BM_GuiLongestBlock)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b, kShortRepetitions);
});

}  // namespace corvane::bench

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
