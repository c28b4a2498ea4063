// SPDX-License-Identifier: GPL-3.0-or-later
// Figure 2, the password and network-name operations: the longest time the
// user-interface thread is blocked while one of them runs, from OK (or the
// Privacy page's button) until its end has come back to the window. Each runs
// offscreen through its dialog or page on a simulated network with real
// waits, after one scan found the devices; a probe timer that should fire
// every millisecond records the longest gap between two of its ticks. The
// operation's own length is a counter beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "app/session.h"
#include "block_probe.h"
#include "app/stream_user_interface.h"
#include "discovery/record_new_devices.h"
#include "harness/statistics.h"
#include "security/add_device_dialog.h"
#include "security/membership_gui.h"
#include "security/password_dialog.h"
#include "security/privacy_page.h"
#include "sim/scenario.h"
#include "ui/device_core.h"

namespace corvane::bench {
namespace {

constexpr double kMsPerSecond = 1000.0;
constexpr int kScanTickLimit = 100000;

enum Operation : int {
  kWrongTurboPassword,
  kLowerCaseTurboPassword,
  kWrongHp1Add,
  kAvAdd,
  kSetLocalOnly,
  kSetAllDevices,
};

// The GUI's layers over one simulated network, after a scan that gave every
// device a record with its password.
struct PrivacyRun {
  PrivacyRun(std::unique_ptr<sim::SimulatedNetwork> net, const std::string& folder)
      : network(*net), ui(stderr), session(simulatedSessionOptions(std::move(net), folder), ui) {
    session.resolveFolders();
    session.loadPreferences();
    session.connectBackend();
    core = std::make_unique<ui::DeviceCore>(session);
    gui = std::make_unique<security::MembershipGui>(session, *core);
  }
  bool scan() {
    bool found = false;
    core->worker.run([&] {
      std::lock_guard hold(session.deviceLock());
      discovery::Discovery& discovery = core->discovery;
      if (!(found = core->stack.startScanEngine(true))) return;
      bool fullStep = false;
      discovery.services.refreshDeviceViews = [&](int phase) {
        fullStep = fullStep || phase == discovery::kFullStepPhase;
        discovery::recordNewDevices(core->database, discovery.currentNetwork());
      };
      for (int tick = 0; !fullStep && tick < kScanTickLimit; ++tick) discovery.scanTimerTick();
      discovery.services.refreshDeviceViews = nullptr;
      discovery.stopScanning();
      for (const auto& info : network.scenario().deviceInfo())
        if (store::DeviceRecord* record = core->database.recordAt(core->database.findRecordByMac(info.mac)))
          discovery::setFixedText(record->devicePassword, info.password);
    });
    return found;
  }
  security::DeviceDialogServices dialogServices() {
    security::DeviceDialogServices services;
    services.flow = &gui->workflow();
    services.runner = &gui->runner();
    return services;
  }
  std::string passwordOf(int device) const { return network.scenario().deviceInfo().at(device).password; }
  Mac macOf(int device) const { return network.scenario().deviceInfo().at(device).mac; }

  sim::SimulatedNetwork& network;
  app::StreamUserInterface ui;
  app::Session session;
  std::unique_ptr<ui::DeviceCore> core;
  std::unique_ptr<security::MembershipGui> gui;
};

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

void BM_PrivacyOperationBlock(benchmark::State& state) {
  const auto operation = static_cast<Operation>(state.range(0));
  const char* scenario = operation <= kLowerCaseTurboPassword ? "turbo" : operation == kWrongHp1Add ? "hp1" : "home-av";
  for (auto _ : state) {
    QTemporaryDir folder;
    std::string error;
    auto network = sim::makeSimulatedNetwork(scenario, SystemClock::instance(), error);
    if (!network) return state.SkipWithError(error.c_str());
    PrivacyRun run(std::move(network), folder.path().toStdString());
    if (!run.scan()) return state.SkipWithError("no local device found");
    const int remote = run.core->database.findRecordByMac(run.macOf(1));
    if (remote == 0) return state.SkipWithError("the scan gave the remote device no record");

    std::unique_ptr<security::PasswordDialog> password;
    std::unique_ptr<security::AddDeviceDialog> add;
    std::unique_ptr<security::PrivacyPage> page;
    BlockProbe probe;
    probe.start();
    switch (operation) {
      case kWrongTurboPassword:
      case kLowerCaseTurboPassword:
        password = std::make_unique<security::PasswordDialog>(
            run.dialogServices(), security::SelectedDevice{"Device 2", formatMac(run.macOf(1))}, remote);
        password->passwordEdit()->setText(QString::fromStdString(
            operation == kWrongTurboPassword ? "wrngpasswordxxxx" : lowerCase(run.passwordOf(1))));
        password->submit();
        break;
      case kWrongHp1Add:
      case kAvAdd:
        add = std::make_unique<security::AddDeviceDialog>(run.dialogServices());
        add->nameEdit()->setText("Study");
        add->passwordEdit()->setText(
            QString::fromStdString(operation == kWrongHp1Add ? "WRONG-PASS-WORD-9999" : run.passwordOf(2)));
        add->submit();
        break;
      case kSetLocalOnly:
      case kSetAllDevices: {
        security::PrivacyPageServices services;
        services.keys = &run.gui->keys();
        services.database = &run.core->database;
        services.ui = &run.ui;
        services.runner = &run.gui->runner();
        page = std::make_unique<security::PrivacyPage>(std::move(services));
        page->nameEdit()->setText("Bench Private");
        (operation == kSetLocalOnly ? page->localOnlyButton() : page->allDevicesButton())->click();
        break;
      }
    }
    run.gui->runner().waitUntilDone();
    probe.stop();
    state.SetIterationTime(probe.longestBlockMs() / kMsPerSecond);
    state.counters["operation_ms"] = probe.elapsedMs();
  }
}

}  // namespace

BENCHMARK(BM_PrivacyOperationBlock)
    ->ArgName("operation")
    ->DenseRange(kWrongTurboPassword, kSetAllDevices)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply([](auto* b) { withSpread(b, kShortRepetitions); });

}  // namespace corvane::bench
