// SPDX-License-Identifier: GPL-3.0-or-later
// The Main page beside the device worker: what the user changes while the
// worker is inside a scan step is kept, a row whose device goes while its
// name is being edited ends the edit, and the page and the worker share no
// state but the snapshots and commands (the ThreadSanitizer tree runs the
// last test with the worker ticking on its own).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "main_page_bench.h"
#include "ui/device_records.h"
#include "ui/remote_rows.h"

namespace corvane::ui {
namespace {

using test::MainPageBench;
using test::TempDir;

const Mac kStation2{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x02};
const Mac kStation3{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x03};

std::string recordName(const store::DeviceDatabase& database, const Mac& mac) {
  const int index = database.findRecordByMac(mac);
  return index ? std::string(discovery::fixedText(database.record(index - 1).recordName)) : "";
}

QString shownName(const RemoteDeviceList& list, const Mac& mac) {
  const int row = list.findRowByMac(mac);
  return row < 0 ? QString() : list.topLevelItem(row)->text(list.sectionOfColumn(kNameColumn));
}

// Opens the name editor on the device's row and types the text, key by key;
// the editor, or none when it did not open.
QLineEdit* startEditing(MainPage& page, const Mac& mac, const QString& text) {
  RemoteDeviceList& list = *page.remoteList();
  list.setCurrentItem(list.topLevelItem(list.findRowByMac(mac)));
  page.renameButton()->click();
  auto* editor = list.findChild<QLineEdit*>();
  if (!editor) return nullptr;
  editor->clear();
  for (const QChar c : text) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editor, &key);
  }
  return editor;
}

void pressEnter(QLineEdit* editor) {
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  QApplication::sendPostedEvents();  // the delegate commits and closes through a queued call
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
}

// Holds the worker inside the next full step, where it has found the local
// devices and not yet named the network, until released.
class FullStepGate {
 public:
  explicit FullStepGate(MainPageBench& bench) {
    bench.core->worker.run([&] {
      auto& hook = bench.core->discovery.services.enableUpgradeButton;
      hook = [this, inner = hook](bool enabled) {
        hold();
        if (inner) inner(enabled);
      };
    });
  }
  bool waitReached() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return reached_; });
  }
  bool reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  void hold() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }

  std::mutex mutex_;  // guards the flags
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

TEST(PageOnWorker, ARenameMadeWhileAFullStepRunsIsKept) {
  TempDir folder;
  auto bench = std::make_unique<MainPageBench>(folder, "home-av");
  MainPage& page = bench->page();
  RemoteDeviceList& list = *page.remoteList();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  const int nameSection = list.sectionOfColumn(kNameColumn);
  const QString station2 = QString::fromStdString(formatMac(kStation2));
  // Every name the row shows from the rename on.
  QStringList shown;
  bool renaming = false;
  QObject::connect(&list, &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int column) {
    if (renaming && column == nameSection && item->text(list.sectionOfColumn(kMacColumn)) == station2)
      shown << item->text(column);
  });

  FullStepGate gate(*bench);
  std::thread ticker([&] {
    for (int i = 0; i < 2000 && !gate.reached(); ++i) bench->tickOnWorker();
  });
  ASSERT_TRUE(gate.waitReached()) << "no full step came";
  // The worker is inside the step: the page goes on, and shows the name at once.
  renaming = true;
  QLineEdit* editor = startEditing(page, kStation2, "Attic");
  ASSERT_NE(editor, nullptr);
  pressEnter(editor);
  EXPECT_EQ(shownName(list, kStation2), "Attic");
  gate.release();
  ticker.join();
  bench->settle();

  EXPECT_EQ(recordName(bench->core->database, kStation2), "Attic");
  EXPECT_EQ(shownName(list, kStation2), "Attic");
  // The step's own snapshot, taken before the rename ran, never brought the old name back.
  for (const QString& name : shown) EXPECT_EQ(name, "Attic");
  EXPECT_TRUE(bench->ui.messages().empty());
  bench->fullSteps(2);
  EXPECT_EQ(shownName(list, kStation2), "Attic");

  bench.reset();
  MainPageBench again(folder, "home-av");
  EXPECT_EQ(recordName(again.core->database, kStation2), "Attic");
}

// The edited row's device goes: deleted by another page (the row goes at
// once), or by the worker (the row goes with the next snapshot). The edit
// ends as cancelled and scanning resumes; another device going leaves the
// edit on its row, and Enter renames the device it was begun on.
TEST(PageOnWorker, ADeviceRemovedWhileItsRowIsEditedEndsTheEdit) {
  enum class How { OtherPage, Worker };
  const struct {
    const char* name;
    How how;
    Mac removed;
    bool editEnds;
  } cases[] = {
      {"the edited device, by another page", How::OtherPage, kStation3, true},
      {"the edited device, by the worker", How::Worker, kStation3, true},
      {"another device, by another page", How::OtherPage, kStation2, false},
      {"another device, by the worker", How::Worker, kStation2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    MainPageBench bench(folder, "home-av");
    MainPage& page = bench.page();
    RemoteDeviceList& list = *page.remoteList();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    QLineEdit* editor = startEditing(page, kStation3, "Cellar");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(list.editingName());
    ASSERT_NE(bench.session->autoScan().autoScanOff(), 0);

    const int index = page.snapshot()->records.findRecordByMac(c.removed);
    ASSERT_NE(index, 0);
    if (c.how == How::OtherPage) {
      bench.core->shared.deleteRecord(index);
    } else {
      bench.core->worker.run([&] {
        deleteRecord(bench.core->database, bench.core->discovery.currentNetwork(), index, nullptr);
      });
      page.refreshDeviceViews();
    }
    bench.settle();
    EXPECT_EQ(list.findRowByMac(c.removed), -1);
    EXPECT_EQ(list.editingName(), !c.editEnds);
    EXPECT_EQ(bench.session->autoScan().autoScanOff() == 0, c.editEnds) << "scanning resumes when the edit ends";
    if (!c.editEnds) {
      pressEnter(editor);
      bench.settle();
      EXPECT_EQ(recordName(bench.core->database, kStation3), "Cellar");
      EXPECT_EQ(shownName(list, kStation3), "Cellar");
    } else {
      EXPECT_EQ(bench.core->database.findRecordByName("Cellar"), 0);
    }
    EXPECT_TRUE(bench.ui.messages().empty());
  }
}

// The columns the user drags and widens are the worker's to save: the next
// run's list has them as they were left.
TEST(PageOnWorker, TheColumnLayoutIsSavedByTheWorkerAndAppliedAtTheNextStart) {
  TempDir folder;
  int macWidth = 0;
  {
    MainPageBench bench(folder, "home-av");
    QHeaderView* header = bench.page().remoteList()->header();
    const RemoteDeviceList& list = *bench.page().remoteList();
    header->moveSection(header->visualIndex(list.sectionOfColumn(kPasswordColumn)), 0);
    macWidth = header->sectionSize(list.sectionOfColumn(kMacColumn)) + 37;
    header->resizeSection(list.sectionOfColumn(kMacColumn), macWidth);
    bench.settle();
    bench.selectTab("Privacy");  // leaving the page saves
  }
  MainPageBench again(folder, "home-av");
  const RemoteDeviceList& list = *again.page().remoteList();
  EXPECT_EQ(list.header()->logicalIndex(0), list.sectionOfColumn(kPasswordColumn));
  EXPECT_EQ(list.header()->sectionSize(list.sectionOfColumn(kMacColumn)), macWidth);
}

// The worker ticks on its own timer, a full step every few milliseconds,
// while the user renames one device, deletes the others (the scan finds them
// again) and sorts, on the page. Nothing of the worker's is read on this
// thread until the ticks stop.
TEST(PageOnWorker, RenamesDeletesAndSortsWhileTheWorkerScansOnItsOwnTicks) {
  TempDir folder;
  store::Preferences prefs = store::defaultPreferences();
  prefs.scanPeriod = 2;  // ticks of 2 ms, a phase every two
  MainPageBench bench(folder, "home-av", &prefs);
  MainPage& page = bench.page();
  RemoteDeviceList& list = *page.remoteList();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  bench.core->worker.setManualTicks(false);

  const auto spin = [](int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
  };
  QString kept;  // the last name the row took (an edit its row's refresh ended takes none)
  for (int round = 0; round < 8; ++round) {
    spin(20);
    const QString name = QString("Room %1").arg(round);
    if (list.findRowByMac(kStation2) >= 0)
      if (QLineEdit* editor = startEditing(page, kStation2, name)) {
        pressEnter(editor);
        if (shownName(list, kStation2) == name) kept = name;
      }
    const Mac other = round % 2 ? kStation3 : Mac{0x00, 0xB0, 0x52, 0x5C, 0xA0, 0x04};
    if (const int index = page.snapshot()->records.findRecordByMac(other); index && list.findRowByMac(other) >= 0)
      bench.core->shared.deleteRecord(index);
    emit list.columnClicked(round % 2 ? kRateColumn : kNameColumn);
  }
  spin(50);
  bench.core->worker.setManualTicks(true);
  bench.settle();

  ASSERT_FALSE(kept.isEmpty()) << "no rename was made";
  EXPECT_EQ(recordName(bench.core->database, kStation2), kept.toStdString());
  EXPECT_EQ(page.snapshot()->records.findRecordByMac(kStation2), bench.core->database.findRecordByMac(kStation2));
  EXPECT_TRUE(bench.ui.messages().empty());
  // The scan finds the deleted devices again, with records of their own.
  bench.fullSteps(2);
  EXPECT_EQ(list.topLevelItemCount(), 3);
  EXPECT_EQ(shownName(list, kStation2), kept);
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    EXPECT_NE(page.snapshot()->records.findRecordByMacText(list.macTextOfRow(row).toStdString()), 0);
}

}  // namespace
}  // namespace corvane::ui
