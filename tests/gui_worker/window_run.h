// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole window composed as the program composes it (ui/main.cpp), on a
// simulated network behind a ThreadNotingBackend, whose clock moves when the
// program waits or when the run lets the scan tick. The device worker ticks
// only when the run says, once the engine's interval has passed.
#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/session.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "sim/scenario.h"
#include "store/preferences.h"
#include "support/sim_session.h"
#include "support/temp_folder.h"
#include "support/thread_noting_backend.h"
#include "ui/program_window.h"

namespace corvane::test {

class WindowRun {
 public:
  // scenario: a built-in name or JSON text of the scenario file format.
  WindowRun(const TempFolder& folder, const std::string& scenario) {
    store::Preferences prefs = store::defaultPreferences();
    prefs.diagnosticsLevel = 1;  // the Diagnostics page is shown
    SimSession started = startSimSession(folder, scenario, ui, &prefs, {}, [this](auto network) {
      auto wrapped = std::make_unique<ThreadNotingBackend>(std::move(network));
      noted = wrapped.get();
      return wrapped;
    });
    session = std::move(started.session);
    clock = started.clock;
    network = started.network;
    session->openCardsAndCheckPermission();
    program = std::make_unique<ui::ProgramWindow>(*session, [this](bool running, unsigned intervalMs) {
      timerRunning_ = running;
      interval_ = intervalMs;
    });
    program->core().worker.setManualTicks(true);
    program->window().show();
    settle();
  }
  ~WindowRun() { program.reset(); }

  ui::MainPage& mainPage() { return *program->mainPage(); }

  // One tick of the scan, once its interval has passed.
  void tick() {
    clock->advance(interval_ ? interval_.load() : 1u);
    if (timerRunning_) program->core().worker.tickNow();
    settle();
  }
  // The worker has run what was posted, and the pages have taken what it sent back.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      program->core().worker.waitIdle();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // Ticks until `simulatedMs` have passed on the network's clock.
  void scanFor(std::uint64_t simulatedMs) {
    const std::uint64_t until = clock->nowMs() + simulatedMs;
    for (int i = 0; i < 100'000 && clock->nowMs() < until; ++i) tick();
  }
  // Ticks until the condition holds; false when it did not within `limit` ticks.
  bool tickUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit && !done(); ++i) tick();
    return done();
  }

  // Serves the event loop until the condition holds or a minute has passed,
  // the scan ticking meanwhile while no user operation runs, as in the program.
  bool serveUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (timerRunning_ && !program->core().worker.operationRunning()) {
        clock->advance(interval_ ? interval_.load() : 1u);
        program->core().worker.tickNow();
      }
      QThread::msleep(1);
    }
    return done();
  }

  ScriptedUserInterface ui;
  ThreadNotingBackend* noted = nullptr;
  std::unique_ptr<app::Session> session;
  ManualClock* clock = nullptr;
  sim::SimulatedNetwork* network = nullptr;
  std::unique_ptr<ui::ProgramWindow> program;

 private:
  // Set on the worker.
  std::atomic<bool> timerRunning_ = false;
  std::atomic<unsigned> interval_ = 0;
};

}  // namespace corvane::test
