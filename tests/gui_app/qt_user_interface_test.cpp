// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt message box, asked for on the user-interface thread and from a
// worker: it is shown on the user-interface thread either way, as plain
// text, and the caller gets the button that was pressed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "ui/qt_user_interface.h"

namespace corvane::ui {
namespace {

struct SeenBox {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  bool onGuiThread = false;
};

// Presses `button` on the next message box that opens.
void pressWhenShown(QTimer& timer, QMessageBox::StandardButton button, SeenBox& seen) {
  QObject::connect(&timer, &QTimer::timeout, [&timer, button, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen = {box->text(), box->windowTitle(), box->icon(), box->textFormat(),
            box->thread() == QCoreApplication::instance()->thread()};
    timer.stop();
    box->button(button)->click();
  });
  timer.start(5);
}

TEST(QtUserInterface, MessageBoxRunsOnTheGuiThreadFromEitherThread) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  for (const bool fromWorker : {false, true}) {
    QtUserInterface ui;
    QTimer timer;
    SeenBox seen;
    pressWhenShown(timer, QMessageBox::No, seen);
    std::atomic<bool> finished{false};
    MessageAnswer answer = MessageAnswer::Ok;
    auto ask = [&] {
      answer = ui.messageBox("<b>Device 1</b> is away.", "Attention!", MessageIcon::Warning,
                             MessageButtons::YesNo);
      finished = true;
    };
    if (fromWorker) {
      std::thread worker(ask);
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!finished && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      ASSERT_TRUE(finished) << "the worker's box was never shown";
      worker.join();
    } else {
      ask();  // must not wait for itself
    }
    EXPECT_EQ(answer, MessageAnswer::No) << fromWorker;
    EXPECT_EQ(seen.text, "<b>Device 1</b> is away.");
    EXPECT_EQ(seen.caption, "Attention!");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_TRUE(seen.onGuiThread);
  }
}

}  // namespace
}  // namespace corvane::ui
