// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main and About pages in their window, on a simulated network whose
// clock moves only when the program waits or the test lets time pass. The
// scan engine ticks on the device worker as in the program, but only when
// the test ticks it; the bench records what the engine asks of its timer.
// After each tick and each user action the test settles: the worker has
// run what was posted and the page has drawn the snapshots it sent.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "support/sim_session.h"
#include "support/temp_folder.h"
#include "app/main_window.h"
#include "app/session.h"
#include "platform/clock.h"
#include "platform/scripted_user_interface.h"
#include "sim/scenario.h"
#include "store/preferences.h"
#include "ui/about_page.h"
#include "ui/device_core.h"
#include "ui/main_page.h"
#include "ui/scan_timer.h"

namespace corvane::test {

using TempDir = TempFolder;

// One run of the program in a working folder: start-up, the window, the pages.
class MainPageBench {
 public:
  // scenario: a built-in name or JSON text of the scenario file format.
  // prefs: written as the folder's "OEMPrefs.dat" first.
  // beforeStart: changes the simulated network before the cards are opened.
  MainPageBench(const TempDir& folder, const std::string& scenario, const store::Preferences* prefs = nullptr,
                ui::MainPageHooks hooks = {}, const std::function<void(sim::SimulatedNetwork&)>& beforeStart = {})
      : hooks_(std::move(hooks)) {
    SimSession started = startSimSession(folder, scenario, ui, prefs, beforeStart);
    session = std::move(started.session);
    clock_ = started.clock;
    network_ = started.network;

    core = std::make_unique<ui::DeviceCore>(*session);
    core->worker.setManualTicks(true);
    ui::runScanTicksOnWorker(core->discovery, core->worker, [this](bool running, unsigned intervalMs) {
      timerRunning = running;
      timerInterval = intervalMs;
      ++timerStarts;
    });
    window = std::make_unique<app::MainWindow>(
        "Corvane Utility", app::standardTabs(session->preferences(), factories()));
    window->show();
    settle();
  }

  ~MainPageBench() {
    window.reset();
    core.reset();
  }

  ui::MainPage& page() const { return *static_cast<ui::MainPage*>(window->page(0)); }
  ui::AboutPage& about() {
    selectTab("About");
    return *static_cast<ui::AboutPage*>(window->page(window->tabWidget()->currentIndex()));
  }
  void selectTab(const QString& title) {
    for (int i = 0; i < window->tabWidget()->count(); ++i)
      if (window->tabWidget()->tabText(i) == title) window->tabWidget()->setCurrentIndex(i);
    settle();
  }

  // The worker has run everything posted, and the page has taken what it sent back.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      core->worker.waitIdle();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // One timer tick of the scan engine on the worker, after the timer's interval.
  void tick() {
    clock_->advance(timerInterval ? timerInterval.load() : 1u);
    core->worker.tickNow();
    settle();
  }
  // The same without settling: for a thread of the test's other than the page's.
  void tickOnWorker() {
    clock_->advance(timerInterval ? timerInterval.load() : 1u);
    core->worker.tickNow();
  }
  // Ticks until the condition holds; false when it did not within `limit` ticks.
  bool tickUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      tick();
    }
    return done();
  }
  // Ticks through n full scan steps.
  void fullSteps(int n) {
    for (int i = 0; i < n; ++i) {
      tickUntil([this] { return core->discovery.scanPhase() != 0; });
      tickUntil([this] { return core->discovery.scanPhase() == 0; });
    }
  }

  sim::SimulatedNetwork& network() { return *network_; }
  QString text(QLabel* label) const { return label->text(); }

  ScriptedUserInterface ui;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<ui::DeviceCore> core;
  std::unique_ptr<app::MainWindow> window;
  // Set on the worker.
  std::atomic<bool> timerRunning = false;
  std::atomic<unsigned> timerInterval = 0;
  std::atomic<int> timerStarts = 0;

 private:
  app::PageFactories factories() {
    app::PageFactories f;
    const QString pictures = QString(CORVANE_SOURCE_DIR) + "/data";
    f.main = [this, pictures](QWidget* parent) {
      return new ui::MainPage(
          ui::MainPageContext{*core, pictures, [] { return std::int64_t{1'700'000'000}; }, hooks_}, parent);
    };
    f.about = [this, pictures](QWidget* parent) {
      return new ui::AboutPage(
          ui::AboutPageContext{session->preferences(), session->autoScan(), core->shared, session->ui(), pictures},
          parent);
    };
    return f;
  }

  ui::MainPageHooks hooks_;
  ManualClock* clock_ = nullptr;
  sim::SimulatedNetwork* network_ = nullptr;
};

}  // namespace corvane::test
