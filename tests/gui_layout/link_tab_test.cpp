// SPDX-License-Identifier: GPL-3.0-or-later
// The Link page as the program's window shows it: a tab of its own over the
// window's device worker, its station list drawn from what the Main page
// shows (also while another thread holds the device lock), a reading of a
// station's tone maps with the simulated link's rates, and the Main page's
// "Link Quality..." on a station's row opening the tab with that station.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QTabWidget>
#include <future>
#include <mutex>
#include <thread>

#include "diagnostics/link_page.h"
#include "window_bench.h"

namespace corvane::test {
namespace {

const Mac kStation{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};  // 132 Mbit/s out, 120 back

int tabIndex(WindowBench& bench, const QString& title) {
  QTabWidget& tabs = *bench.window().tabWidget();
  for (int i = 0; i < tabs.count(); ++i)
    if (tabs.tabText(i) == title) return i;
  return -1;
}

diagnostics::LinkPage* linkPage(WindowBench& bench) {
  return qobject_cast<diagnostics::LinkPage*>(bench.window().page(tabIndex(bench, "Link")));
}

QString macText(const Mac& mac) { return QString::fromStdString(formatMac(mac)); }

// Serves the worker and the page until the page's reading has been shown.
bool waitForReading(WindowBench& bench, diagnostics::LinkPage& page) {
  for (int round = 0; round < 200 && page.reading(); ++round) bench.settle();
  return !page.reading();
}

class LinkTab : public ::testing::Test {
 protected:
  LinkTab() : bench(folder, "home-av") { bench.fullSteps(2); }

  TempFolder folder;
  WindowBench bench;
};

TEST_F(LinkTab, ListsTheNetworksStationsAndReadsAToneMapOnTheWindowsWorker) {
  const int link = tabIndex(bench, "Link");
  ASSERT_GE(link, 0) << "the window has no Link tab";
  EXPECT_EQ(link, tabIndex(bench, "QoS") + 1);
  bench.window().tabWidget()->setCurrentIndex(link);
  bench.settle();  // the Main page saves the records as it is left
  diagnostics::LinkPage* page = linkPage(bench);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->stations()->count(), 3);
  page->stations()->setCurrentIndex(page->stations()->findData(macText(kStation)));
  page->refresh();
  ASSERT_TRUE(page->reading());
  ASSERT_TRUE(waitForReading(bench, *page));
  EXPECT_EQ(page->shown().station, kStation);
  EXPECT_NEAR(page->shown().transmit.rateMbps, 132, 0.5);
  EXPECT_NEAR(page->shown().receive.rateMbps, 120, 0.5);
  EXPECT_EQ(page->transmitSeries()->count(), 1155);
  const std::string rates = page->ratesLabel()->text().toStdString();
  EXPECT_NE(rates.find("Transmit: 132.0 Mbit/s"), std::string::npos) << rates;
  EXPECT_NE(rates.find("Receive: 120.0 Mbit/s"), std::string::npos) << rates;
  EXPECT_TRUE(bench.ui.messages().empty());
}

// Another operation may hold the device lock for a long time: the list does
// not wait for it, nor come up empty.
TEST_F(LinkTab, ListsTheStationsWhileAnotherThreadHoldsTheDeviceLock) {
  std::promise<void> held, done;
  std::thread other([&] {
    std::lock_guard hold(bench.session->deviceLock());
    held.set_value();
    done.get_future().wait();
  });
  held.get_future().wait();
  bench.window().tabWidget()->setCurrentIndex(tabIndex(bench, "Link"));
  QApplication::processEvents();
  diagnostics::LinkPage* page = linkPage(bench);
  const int listed = page ? page->stations()->count() : -1;
  done.set_value();
  other.join();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(listed, 3);
}

TEST_F(LinkTab, LinkQualityOnAMainPageRowOpensTheTabWithThatStation) {
  ui::MainPage* main = bench.program->mainPage();
  ASSERT_NE(main, nullptr);
  ui::RemoteDeviceList* list = main->remoteList();
  const int row = list->findRowByMac(kStation);
  ASSERT_GE(row, 0);
  list->setCurrentItem(list->topLevelItem(row));
  bench.settle();
  QAction* open = nullptr;
  for (QAction* action : list->actions())
    if (action->text().remove('&') == "Link Quality...") open = action;
  ASSERT_NE(open, nullptr) << "the remote list has no Link Quality action";
  EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
  open->trigger();
  QApplication::processEvents();
  EXPECT_EQ(bench.window().tabWidget()->currentIndex(), tabIndex(bench, "Link"));
  diagnostics::LinkPage* page = linkPage(bench);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->stations()->currentData().toString(), macText(kStation));
  // The reading of the chosen station starts at once.
  ASSERT_TRUE(waitForReading(bench, *page));
  EXPECT_EQ(page->shown().station, kStation);
  EXPECT_NEAR(page->shown().transmit.rateMbps, 132, 0.5);
  EXPECT_TRUE(bench.ui.messages().empty());

  // With no row chosen the action has nothing to open.
  bench.window().tabWidget()->setCurrentIndex(0);
  list->clearSelection();
  list->setCurrentItem(nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(open->isEnabled());
}

}  // namespace
}  // namespace corvane::test
