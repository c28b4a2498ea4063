// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the GUI benchmarks share: the probe of the interface thread's longest
// block, and the options of a session over a simulated network in a fresh
// working folder.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "app/session.h"
#include "sim/scenario.h"

namespace corvane::bench {

inline constexpr int kProbeIntervalMs = 1;

// The longest gap between two ticks of a timer that should fire every millisecond.
class BlockProbe {
 public:
  BlockProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { closeGap(); });
  }
  void start() {
    clock_.start();
    lastNs_ = 0;
    longestNs_ = 0;
    timer_.start(kProbeIntervalMs);
  }
  // The gap up to now counts too: the loop may end right after a block,
  // before the timer could fire again.
  void stop() {
    closeGap();
    timer_.stop();
  }
  // The longest gap less the interval the probe asked for.
  double longestBlockMs() const { return std::max(0.0, longestNs_ / 1e6 - kProbeIntervalMs); }
  double elapsedMs() const { return clock_.nsecsElapsed() / 1e6; }

 private:
  void closeGap() {
    const qint64 now = clock_.nsecsElapsed();
    longestNs_ = std::max(longestNs_, now - lastNs_);
    lastNs_ = now;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 longestNs_ = 0;
};

// A session over `network` working in `folder`, its lock file there too.
inline app::SessionOptions simulatedSessionOptions(std::unique_ptr<sim::SimulatedNetwork> network,
                                                   const std::string& folder) {
  app::SessionOptions o;
  o.workingFolder = folder;
  o.lockPath = folder + "/corvane.lock";
  o.backend = std::move(network);
  return o;
}

}  // namespace corvane::bench
