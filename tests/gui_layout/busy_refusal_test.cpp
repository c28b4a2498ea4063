// SPDX-License-Identifier: GPL-3.0-or-later
// Every page's user command, pressed while another operation runs on the
// device worker (holding the device lock, as operations do), is refused with
// the one busy box and nothing else: the same text, caption and icon on every
// page, no other box before or after it, and the interface thread does not
// wait for the running operation. (The QoS page applies its rules after a
// delay: its refusal is checked in its own tests.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <future>
#include <mutex>

#include "link/device_lock.h"
#include "platform/captions.h"
#include "window_bench.h"

namespace corvane::test {
namespace {

struct Command {
  const char* tab;
  const char* button;  // its text without the mnemonic mark
};

const Command kCommands[] = {
    {"Main", "Upgrade Firmware..."},
    {"Main", "Scan"},
    {"Privacy", "Set Local Device Only"},
    {"Privacy", "Set All Devices"},
    {"Diagnostics", "Save Report..."},
    {"Link", "Restart"},
};

QAbstractButton* findButton(QWidget& page, const QString& text) {
  for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
    if (withoutMnemonic(button->text()) == text) return button;
  return nullptr;
}

QWidget* showTab(WindowBench& bench, const QString& title) {
  QTabWidget& tabs = *bench.window().tabWidget();
  for (int i = 0; i < tabs.count(); ++i) {
    if (tabs.tabText(i) != title) continue;
    tabs.setCurrentIndex(i);
    QApplication::processEvents();
    return tabs.widget(i);
  }
  return nullptr;
}

TEST(BusyRefusal, EveryPagesCommandShowsOnlyTheOneBusyBoxWhileAnOperationRuns) {
  TempFolder folder;
  WindowBench bench(folder, "home-av");
  bench.fullSteps(2);
  std::promise<void> held, release;
  std::shared_future<void> released = release.get_future().share();
  link::DeviceLock& lock = bench.session->deviceLock();
  auto running = bench.program->core().worker.startOperation(
      "Another operation", [&held, &lock, released](app::OperationControl&) {
        std::lock_guard hold(lock);
        held.set_value();
        released.wait();
      });
  ASSERT_NE(running, nullptr);
  held.get_future().wait();

  for (const Command& command : kCommands) {
    SCOPED_TRACE(std::string(command.tab) + ": " + command.button);
    QWidget* page = showTab(bench, command.tab);
    ASSERT_NE(page, nullptr);
    QAbstractButton* button = findButton(*page, command.button);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    bench.ui.clear();
    bench.ui.queueFile(folder.path() + "/report.txt");  // what Save Report would be told
    button->click();
    QApplication::processEvents();
    const std::vector<RecordedMessage> messages = bench.ui.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, link::kDeviceBusyText);
    EXPECT_EQ(messages[0].caption, kCaptionAttention);
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
  }
  release.set_value();
  bench.settle();
}

}  // namespace
}  // namespace corvane::test
