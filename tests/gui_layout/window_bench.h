// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole main window with every page, wired as the program wires it, on a
// simulated network whose clock moves only when the test ticks the scan
// engine (on the device worker, only when the test says). Also the walk over
// a window's widgets that the layout tests share.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <atomic>
#include <fstream>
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
#include "ui/program_window.h"

namespace corvane::test {

class WindowBench {
 public:
  // scenario: a built-in name or JSON text of the scenario file format.
  // The Diagnostics page is shown (diagnostics level 1) unless prefs say otherwise.
  WindowBench(const TempFolder& folder, const std::string& scenario,
              const std::function<void(sim::SimulatedNetwork&)>& beforeStart = {}) {
    store::Preferences prefs = store::defaultPreferences();
    prefs.diagnosticsLevel = 1;
    SimSession started = startSimSession(folder, scenario, ui, &prefs, beforeStart);
    session = std::move(started.session);
    clock_ = started.clock;
    program = std::make_unique<ui::ProgramWindow>(*session, [this](bool running, unsigned intervalMs) {
      timerRunning_ = running;
      interval_ = intervalMs;
    });
    program->core().worker.setManualTicks(true);
    window().show();
    settle();
  }
  ~WindowBench() { program.reset(); }

  app::MainWindow& window() { return program->window(); }

  // Ticks the scan engine through n full scan steps.
  void fullSteps(int n) {
    auto& discovery = program->core().discovery;
    for (int i = 0; i < n; ++i) {
      tickWhile([&] { return discovery.scanPhase() == 0; });
      tickWhile([&] { return discovery.scanPhase() != 0; });
    }
  }

  // The worker has run everything posted, and the pages have taken what it sent back.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      program->core().worker.waitIdle();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  ScriptedUserInterface ui;
  std::unique_ptr<app::Session> session;
  std::unique_ptr<ui::ProgramWindow> program;

 private:
  void tickWhile(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && condition(); ++i) {
      clock_->advance(interval_ ? interval_.load() : 1u);
      program->core().worker.tickNow();
      settle();
    }
  }

  ManualClock* clock_ = nullptr;
  // Set on the worker.
  std::atomic<bool> timerRunning_ = false;
  std::atomic<unsigned> interval_ = 0;
};

// The texts without their mnemonic marks ("&Scan" gives "Scan", "&&" gives "&").
QString withoutMnemonic(QString text);
// The mnemonic letter of a text, lower case; a null QChar when it has none.
QChar mnemonicOf(const QString& text);

// What the walks found wrong on one window, page or dialog, one line each.
struct Findings {
  QStringList lines;
  void add(const QString& line) { lines << line; }
};

// Every focusable shown widget has an accessible name; every shown button
// has a mnemonic (its own or its buddy label's), no two alike.
void walkAccessibility(QWidget& top, Findings& findings);
// No shown label, button or list column is narrower than its text.
void walkTruncation(QWidget& top, Findings& findings);

}  // namespace corvane::test
