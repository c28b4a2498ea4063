// SPDX-License-Identifier: GPL-3.0-or-later
// The scan engine's timer: a QTimer that the engine starts and stops.
#include "ui/scan_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace corvane::ui {
namespace {

TEST(ScanTimer, RunsAtTheEnginesIntervalUntilStopped) {
  int ticks = 0;
  ScanTimer timer([&] { ++ticks; });
  EXPECT_FALSE(timer.isActive());
  timer.setRunning(true, 42);
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 42);
  timer.setRunning(true, 1);  // a restart takes the new interval
  EXPECT_EQ(timer.interval(), 1);
  // processEvents returns at once when nothing is pending, so the wait needs its own deadline.
  const QDeadlineTimer deadline(2000);
  while (ticks == 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(1);
  }
  EXPECT_GT(ticks, 0);
  timer.setRunning(false, 1);
  EXPECT_FALSE(timer.isActive());
  const int stopped = ticks;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace corvane::ui
