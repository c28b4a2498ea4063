// SPDX-License-Identifier: GPL-3.0-or-later
// Figure 2, the GUI half: the longest time the user-interface thread is
// blocked during one scan cycle. The Main page runs offscreen on home-av
// with its scan ticking on the device worker in real time; a probe timer that should fire every
// millisecond records the longest gap between two of its ticks. One cycle
// runs from the end of a phase 1 tick to the end of the next.
//
// Figure 7: the same probe over the whole window as the program composes it
// (ui/main.cpp), on a simulated network in real time: the longest gap over
// a minute of scanning, and during each long user operation from its click
// to its effect on the simulated adapters (the scan goes on meanwhile).
//
// Figure 6: the Link page, from Refresh to its tone-map plot drawn, beside
// its limit: 1.5 times the round trips the reading needed, each as long as
// one get-version exchange with the local adapter, plus 30 ms of drawing.
#include <benchmark/benchmark.h>

// Before Qt: the simulator's headers use the word Qt takes for its slots.
#include "sim/av_device.h"
#include "sim/av_images.h"
#include "gui_worker/window_operations.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/session.h"
#include "block_probe.h"
#include "app/stream_user_interface.h"
#include "diagnostics/link_page.h"
#include "harness/floors.h"
#include "harness/scenarios.h"
#include "harness/statistics.h"
#include "mme/av_encoders.h"
#include "platform/scripted_user_interface.h"
#include "security/device_password.h"
#include "security/keys.h"
#include "security/password_rules.h"
#include "ui/device_core.h"
#include "ui/main_page.h"
#include "ui/program_window.h"

namespace corvane::bench {
namespace {

constexpr int kCycleLimitMs = 20000;
constexpr int kAfterPhase1 = 2;
constexpr double kMsPerSecond = 1000.0;
// The longest the interface thread may go without serving its events.
constexpr double kInterfaceTargetMs = 10;

// The program's layers as the GUI builds them, in a fresh working folder.
struct GuiRun {
  explicit GuiRun(std::unique_ptr<sim::SimulatedNetwork> network, const std::string& folder)
      : ui(stderr), session(simulatedSessionOptions(std::move(network), folder), ui) {
    session.resolveFolders();
    session.loadPreferences();
    session.connectBackend();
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
    diagnostics::LinkPage page({core.layer, core.discovery, [] { return std::shared_ptr<const discovery::ScanSnapshot>(); },
                                lock, run.ui, folder.path(), core.worker});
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

// The whole window on a simulated network in real time, composed as
// ui/main.cpp composes it: the session and the program window, whose scan
// ticks on the device worker.
struct WholeWindow {
  WholeWindow(const std::string& scenario, const QString& folder) : session(options(scenario, folder), ui) {
    session.resolveFolders();
    session.loadPreferences();
    session.connectBackend();
    session.openCardsAndCheckPermission();
    program = std::make_unique<ui::ProgramWindow>(session);
    program->window().show();
  }
  ~WholeWindow() { program.reset(); }
  app::SessionOptions options(const std::string& scenario, const QString& folder) {
    std::string error;
    network = scenario.starts_with("{") ? simulatedNetwork(scenario, SystemClock::instance(), error)
                                        : sim::makeSimulatedNetwork(scenario, SystemClock::instance(), error);
    networkView = network.get();
    app::SessionOptions o;
    o.workingFolder = folder.toStdString();
    o.lockPath = folder.toStdString() + "/corvane.lock";
    o.backend = std::move(network);
    return o;
  }
  ui::MainPage& mainPage() { return *program->mainPage(); }

  ScriptedUserInterface ui;
  std::unique_ptr<sim::SimulatedNetwork> network;
  sim::SimulatedNetwork* networkView = nullptr;
  app::Session session;
  std::unique_ptr<ui::ProgramWindow> program;
};

// Serves the event loop until the condition holds; false at the deadline.
bool serveUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return done();
}

constexpr int kListLimitMs = 30000;
constexpr int kOperationLimitMs = 60000;
constexpr int kAttempts = 5;

// Seconds of scanning: CORVANE_BENCH_SECONDS, as for the whole processes.
int scanningSeconds() {
  const char* chosen = std::getenv("CORVANE_BENCH_SECONDS");
  const int seconds = chosen ? std::atoi(chosen) : 0;
  return seconds > 0 ? seconds : 60;
}

void BM_InterfaceThreadScanning(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    WholeWindow run("home-av", folder.path());
    BlockProbe probe;
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(scanningSeconds() * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    if (!test::listsStations(run.mainPage(), test::stationsOnLocalNetwork(*run.networkView)))
      return state.SkipWithError("the stations were never listed");
    state.SetIterationTime(probe.longestBlockMs() / kMsPerSecond);
    state.counters["seconds"] = scanningSeconds();
    state.counters["target_ms"] = kInterfaceTargetMs;
  }
}

struct TimedOperation {
  const char* scenario;
  // What comes before the probe starts (passwords, files).
  std::function<void(WholeWindow&, test::DialogAnswerer&, const QString& folder)> prepare;
  std::function<void(WholeWindow&, test::DialogAnswerer&, const QString& folder)> start;
  std::function<bool(WholeWindow&)> done;
};

constexpr char kBenchFirmware[] = "INT6400-MAC-5-2-5203-01-BENCH-FIRMWARE";
const Mac kBenchAvLocal{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x01};
const Mac kBenchTurboRemote{0x00, 0x0B, 0x3B, 0x5A, 0x20, 0x02};

const TimedOperation& timedOperation(int index) {
  static const TimedOperation operations[] = {
      // 0: a wrong Turbo password
      {"turbo", {},
       [](WholeWindow& run, test::DialogAnswerer& answerer, const QString&) {
         test::enterPassword(run.mainPage(), answerer, kBenchTurboRemote, "WRNG-TRBO-PASS-0000");
       },
       [](WholeWindow& run) { return test::shown(run.ui, security::kInvalidDevicePasswordText); }},
      // 1: an AV add
      {test::kAvNeighbourScenario, {},
       [](WholeWindow& run, test::DialogAnswerer& answerer, const QString&) {
         test::addDevice(run.mainPage(), answerer, "Neighbour", test::kNeighbourPassword);
       },
       [](WholeWindow& run) {
         const auto& scenario = run.networkView->scenario();
         return scenario.avDevice(test::kNeighbour)->nmk() == scenario.avDevice(kBenchAvLocal)->nmk() &&
                test::shown(run.ui, security::kDeviceAddedText);
       }},
      // 2: Set All Devices
      {"home-av",
       [](WholeWindow& run, test::DialogAnswerer& answerer, const QString&) {
         // Each entry again when a scan step held the devices at the click.
         for (const Mac& station : test::remoteStations(*run.networkView))
           for (int attempt = 0; attempt < kAttempts; ++attempt) {
             run.ui.clear();
             answerer.forget();
             test::enterPassword(run.mainPage(), answerer, station, test::passwordOf(*run.networkView, station));
             serveUntil(
                 [&] {
                   return (answerer.allAnswered() && !QApplication::activeModalWidget() &&
                           !run.program->core().worker.operationRunning()) ||
                          test::shown(run.ui, link::kDeviceBusyText);
                 },
                 kListLimitMs);
             if (!test::shown(run.ui, link::kDeviceBusyText)) break;
           }
       },
       [](WholeWindow& run, test::DialogAnswerer&, const QString&) { test::setAllDevices(*run.program, "Corvane Porch"); },
       [](WholeWindow& run) {
         const security::KeyBlock key = security::deriveNetworkMembershipKey("Corvane Porch");
         for (const auto& info : run.networkView->scenario().deviceInfo())
           if (run.networkView->scenario().avDevice(info.mac)->nmk() != key) return false;
         return test::shown(run.ui, "All Devices are successfully added to the network.");
       }},
      // 3: an upgrade of the AV local device
      {"home-av",
       [](WholeWindow&, test::DialogAnswerer&, const QString& folder) {
         test::writeFile((folder + "/new.nvm").toStdString(), sim::makeFirmwareImage(kBenchFirmware, 300'000));
         test::writeFile((folder + "/new.pib").toStdString(), sim::makeParameterBlock(kBenchAvLocal, security::KeyBlock{7}));
       },
       [](WholeWindow& run, test::DialogAnswerer& answerer, const QString& folder) {
         test::upgradeAvLocalDevice(run.mainPage(), answerer, (folder + "/new.pib").toStdString(),
                                    (folder + "/new.nvm").toStdString());
       },
       [](WholeWindow& run) {
         return run.networkView->scenario().avDevice(kBenchAvLocal)->firmwareText() == kBenchFirmware &&
                !run.program->upgrades().workerRunning() && !QApplication::activeModalWidget();
       }},
  };
  return operations[index];
}

void BM_InterfaceThreadDuring(benchmark::State& state) {
  const TimedOperation& op = timedOperation(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QTemporaryDir folder;
    WholeWindow run(op.scenario, folder.path());
    if (!serveUntil([&] { return test::listsStations(run.mainPage(), test::stationsOnLocalNetwork(*run.networkView)); },
                    kListLimitMs))
      return state.SkipWithError("the stations were never listed");
    test::DialogAnswerer answerer;
    if (op.prepare) op.prepare(run, answerer, folder.path());
    run.ui.clear();
    BlockProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    // A click while the worker holds the devices (a scan step) is refused; the user clicks again.
    bool done = false;
    int refusals = 0;
    for (int attempt = 0; attempt < kAttempts && !done; ++attempt) {
      run.ui.clear();
      answerer.forget();
      op.start(run, answerer, folder.path());
      done = serveUntil(
          [&] { return (op.done(run) && answerer.allAnswered()) || test::shown(run.ui, link::kDeviceBusyText); },
          kOperationLimitMs);
      done = done && !test::shown(run.ui, link::kDeviceBusyText);
      if (!done) ++refusals;
    }
    const double elapsedMs = clock.nsecsElapsed() / 1e6;
    probe.stop();
    if (!done) return state.SkipWithError("the operation did not take effect");
    state.SetIterationTime(probe.longestBlockMs() / kMsPerSecond);
    state.counters["operation_ms"] = elapsedMs;
    state.counters["refusals"] = refusals;
    state.counters["target_ms"] = kInterfaceTargetMs;
  }
}

}  // namespace

BENCHMARK(BM_InterfaceThreadScanning)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->Apply([](auto* b) {
  withSpread(b, kShortRepetitions);
});

BENCHMARK(BM_InterfaceThreadDuring)
    ->ArgName("operation")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](auto* b) { withSpread(b, kShortRepetitions); });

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
