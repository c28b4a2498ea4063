// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scan_timer.h"

namespace corvane::ui {

ScanTimer::ScanTimer(std::function<void()> tick, QObject* parent)
    : QObject(parent), tick_(std::move(tick)) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    // An empty std::function would throw when called, so a timer without a tick just runs idle.
    if (tick_) tick_();
  });
}

void ScanTimer::setRunning(bool running, unsigned intervalMs) {
  if (!running) {
    timer_.stop();
    return;
  }
  // Starting a running QTimer restarts it, so the next tick is a full interval away.
  timer_.start(static_cast<int>(intervalMs));
}

}  // namespace corvane::ui
