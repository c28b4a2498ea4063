// SPDX-License-Identifier: GPL-3.0-or-later
// The runner of the user's long operations: its progress dialog shows the
// step the operation names, Escape asks a cancellable operation to stop and
// does nothing to one that cannot stop, the dialog stays until the end has
// come back, the end reaches only a receiver still there, a box the
// operation raises is served while the interface thread waits for nothing,
// and the runner going away stops and waits for its operation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <future>
#include <memory>

#include "app/device_worker.h"
#include "platform/scripted_user_interface.h"
#include "platform/translatable.h"
#include "ui/operation_runner.h"
#include "ui/qt_user_interface.h"

namespace corvane::ui {
namespace {

// The program's QApplication is privacy_page_test.cpp's.

// An operation that names a step, then waits until it is released or cancelled.
struct HeldOperation {
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> sawCancel{false};

  app::DeviceWorker::Operation operation() {
    return [this](app::OperationControl& control) {
      control.setStep(composedText("Checking the password of %1 (form %2 of %3)", {"00:B0:52:00:00:02", "1", "3"}));
      started.set_value();
      while (!control.cancelRequested() &&
             released.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      }
      sawCancel = control.cancelRequested();
    };
  }
};

void pressEscape(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

TEST(OperationRunner, EscapeCancelsOnlyWhatCanStopAndTheDialogStaysUntilTheEnd) {
  for (const bool cancellable : {true, false}) {
    ScriptedUserInterface ui;
    app::DeviceWorker worker;
    OperationRunner runner(worker, ui);
    HeldOperation held;
    bool done = false;
    ASSERT_TRUE(runner.start({"Set Device Password", cancellable, nullptr}, held.operation(), [&] { done = true; }));
    held.started.get_future().wait();
    OperationDialog* dialog = runner.dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->showStep();
    EXPECT_EQ(dialog->stepField()->text(), "Checking the password of 00:B0:52:00:00:02 (form 1 of 3)");
    EXPECT_EQ(dialog->windowTitle(), "Set Device Password");
    EXPECT_EQ(dialog->cancelButton() != nullptr, cancellable);

    pressEscape(dialog);
    QCoreApplication::processEvents();
    EXPECT_TRUE(runner.running()) << "the dialog waits for the operation's end";
    EXPECT_EQ(runner.dialog(), dialog);
    if (cancellable) EXPECT_FALSE(dialog->cancelButton()->isEnabled()) << "pressed once";
    if (!cancellable) held.release.set_value();
    runner.waitUntilDone();
    EXPECT_EQ(held.sawCancel.load(), cancellable) << cancellable;
    EXPECT_TRUE(done);
    EXPECT_EQ(runner.dialog(), nullptr);
    EXPECT_TRUE(ui.messages().empty());
    if (cancellable) held.release.set_value();
  }
}

TEST(OperationRunner, TheEndReachesOnlyAReceiverStillThere) {
  ScriptedUserInterface ui;
  app::DeviceWorker worker;
  OperationRunner runner(worker, ui);
  HeldOperation held;
  bool done = false;
  auto owner = std::make_unique<QWidget>();
  ASSERT_TRUE(runner.start({"Add Device to Network", true, owner.get()}, held.operation(), [&] { done = true; }));
  held.started.get_future().wait();
  EXPECT_EQ(runner.dialog()->parentWidget(), owner.get());
  owner.reset();  // the page went while its operation ran
  EXPECT_EQ(runner.dialog(), nullptr) << "its dialog went with it";
  held.release.set_value();
  runner.waitUntilDone();
  EXPECT_FALSE(done);
  EXPECT_FALSE(runner.running());
  // The next one starts as usual.
  EXPECT_TRUE(runner.start({"Set All Devices", false, nullptr}, [](app::OperationControl&) {}, [&] { done = true; }));
  runner.waitUntilDone();
  EXPECT_TRUE(done);
}

// The worker waits for the box's answer; the interface thread shows the box
// from its event loop and never waits for the worker.
TEST(OperationRunner, ABoxTheOperationRaisesIsShownAndAnswered) {
  QtUserInterface qtUi;
  app::DeviceWorker worker;
  OperationRunner runner(worker, qtUi);
  std::atomic<int> answer{-1};
  ASSERT_TRUE(runner.start({"Set All Devices", false, nullptr}, [&](app::OperationControl&) {
    answer = static_cast<int>(qtUi.messageBox("Setting the network name on the devices whose password has been entered",
                                              "Network Name Setting ", MessageIcon::Information,
                                              MessageButtons::OkCancel));
  }));
  int boxes = 0;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      ++boxes;
      box->button(QMessageBox::Cancel)->click();
    }
  });
  answering.start(5);
  runner.waitUntilDone();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(answer.load(), static_cast<int>(MessageAnswer::Cancel));
}

TEST(OperationRunner, GoingAwayStopsItsOperationAndWaitsForIt) {
  ScriptedUserInterface ui;
  app::DeviceWorker worker;
  HeldOperation held;
  {
    OperationRunner runner(worker, ui);
    ASSERT_TRUE(runner.start({"Set All Devices", true, nullptr}, held.operation()));
    held.started.get_future().wait();
  }
  EXPECT_TRUE(held.sawCancel.load()) << "asked to stop, and over before the runner went";
  EXPECT_FALSE(worker.operationRunning());
}

}  // namespace
}  // namespace corvane::ui
