// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan engine's timer: a QTimer on the user-interface thread that calls
// the engine's tick while the engine wants it running. The engine says when
// through setRunning; it knows nothing of Qt.
#include <QObject>
#include <QTimer>
#include <functional>

namespace corvane::ui {

class ScanTimer final : public QObject {
  Q_OBJECT
 public:
  explicit ScanTimer(std::function<void()> tick, QObject* parent = nullptr);

  // Starts (again, at the given interval) or stops the ticks.
  void setRunning(bool running, unsigned intervalMs);
  bool isActive() const { return timer_.isActive(); }
  int interval() const { return timer_.interval(); }

 private:
  std::function<void()> tick_;
  QTimer timer_;
};

}  // namespace corvane::ui
