// SPDX-License-Identifier: GPL-3.0-or-later
// The remote device list: what its rows show, updates in place, sorting by
// column clicks, the saved column layout and the editing of names.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>

#include "list_fixture.h"
#include "ui/remote_rows.h"

namespace corvane::ui {
namespace {

using test::mac;
using test::ListFixture;

constexpr std::int32_t kHp1 = 1, kTurbo = 2, kAv = 4;

class RemoteListTest : public ::testing::Test, public ListFixture {};

// What the list's name-edit signals said.
struct EditJournal {
  // Both connections capture this, so the journal has to stay where it is, neither copied nor
  // moved, while the list can still emit.
  explicit EditJournal(RemoteDeviceList& list) {
    QObject::connect(&list, &RemoteDeviceList::labelEditBegan, [this](int row) { began.push_back(row); });
    QObject::connect(&list, &RemoteDeviceList::labelEditEnded,
                     [this](int row, bool cancelled, const QString& text) {
                       ended.push_back({row, cancelled, text});
                     });
  }
  struct Ended {
    int row;
    bool cancelled;
    QString text;
  };
  std::vector<int> began;
  std::vector<Ended> ended;
};

TEST_F(RemoteListTest, RowsShowNamesRatesQualityAndMaskedPasswords) {
  // The local device gets a record here and a present slot below, so only its address, equal to
  // card.localMac, can keep it out of the rows.
  record("Device 1", card.localMac);
  record("Kitchen", mac(0x11), "CHECK secret");
  record("Office", mac(0x12), "abc");
  device(0, mac(0x11), kAv, 132);
  device(1, mac(0x12), kTurbo, 0);
  device(2, mac(0x13), kHp1, 14);  // no record
  device(3, card.localMac, kAv, 100);  // the local device is never a row
  device(4, mac(0x14), kAv, 50, false);  // dropped
  makeList();
  refresh();

  // A device without a record is named by its slot, counted from one: slot 2 gives "Intellon
  // Device 3".
  EXPECT_EQ(column(kNameColumn), QStringList({"Kitchen", "Office", "Intellon Device 3"}));
  EXPECT_EQ(column(kMacColumn),
            QStringList({"00:B0:52:00:00:11", "00:B0:52:00:00:12", "00:B0:52:00:00:13"}));
  // A rate of 0 means no rate is known yet and shows as "?", not as "0.00".
  EXPECT_EQ(column(kRateColumn), QStringList({"132.00", "?", "14.00"}));
  // The bar style is drawn as a bar, its band named in words and spoken with the rate.
  EXPECT_EQ(column(kQualityColumn), QStringList({"Very good", "", "Excellent"}));
  const int quality = list->sectionOfColumn(kQualityColumn);
  EXPECT_EQ(list->topLevelItem(0)->data(quality, Qt::AccessibleTextRole).toString(), "Very good, 132 Mbit/s");
  EXPECT_EQ(list->topLevelItem(1)->data(quality, Qt::AccessibleTextRole).toString(), "No link rate yet");
  EXPECT_EQ(list->topLevelItem(2)->data(quality, Qt::AccessibleTextRole).toString(), "Excellent, 14 Mbit/s");
  // The password markers are explained where they show.
  const int password = list->sectionOfColumn(kPasswordColumn);
  EXPECT_TRUE(list->topLevelItem(0)->toolTip(password).startsWith("CHECK: the device did not answer"));
  EXPECT_TRUE(list->topLevelItem(2)->toolTip(password).startsWith("No password entered"));
  // The CHECK prefix stays readable and the rest becomes one star per character: "secret" gives
  // six, "abc" three. The third device has no record, hence the marker text.
  EXPECT_EQ(column(kPasswordColumn), QStringList({"CHECK ******", "***", "--- not entered ---"}));
}

TEST_F(RemoteListTest, RefreshUpdatesRowsInPlace) {
  record("Kitchen", mac(0x11));
  record("Office", mac(0x12));
  device(0, mac(0x11), kAv, 132);
  device(1, mac(0x12), kAv, 66);
  makeList();
  refresh();
  // The item pointers are kept to prove later that the refresh reused the rows; a rebuilt list
  // could show the same texts.
  QTreeWidgetItem* kitchen = list->topLevelItem(0);
  QTreeWidgetItem* office = list->topLevelItem(1);
  // A cell the refresh has no reason to touch keeps whatever it shows.
  office->setText(list->sectionOfColumn(kRateColumn), "untouched");

  card.remotes[0].rates.currentMbps = 150;
  // Only slot 0 has its change flag raised again. Slot 1 stays as the first refresh left it, so
  // its planted text must survive.
  card.remotes[0].rates.rateChanged = 1;
  refresh();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0), kitchen);
  EXPECT_EQ(list->topLevelItem(1), office);
  EXPECT_EQ(kitchen->text(list->sectionOfColumn(kRateColumn)), "150.00");
  EXPECT_EQ(office->text(list->sectionOfColumn(kRateColumn)), "untouched");

  // Dropped: the row goes; back again: a new row with the record's name.
  card.remotes[1].present = 0;
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"Kitchen"}));
  card.remotes[1].present = 1;
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"Kitchen", "Office"}));
}

// A HomePlug 1.0 network's first cycles list the stations before they have
// records: each row takes its record's name and password as soon as the
// record exists, and follows them when they change.
TEST_F(RemoteListTest, RowsTakeTheirRecordsNameOnceItExistsAndFollowIt) {
  device(0, mac(0x11), kHp1, 14);
  device(1, mac(0x12), kHp1, 11);
  makeList();
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"Intellon Device 1", "Intellon Device 2"}));
  EXPECT_EQ(column(kPasswordColumn), QStringList({"--- not entered ---", "--- not entered ---"}));

  // This adds a record for the first station only; the second must keep its slot name and marker.
  // The four characters of the password show as four stars.
  record("Device 2", mac(0x11), "HPLC");
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"Device 2", "Intellon Device 2"}));
  EXPECT_EQ(column(kPasswordColumn), QStringList({"****", "--- not entered ---"}));

  record("Device 3", mac(0x12));
  // Renames the existing record in place: no record is added and no slot changes, so the refresh
  // has to compare the row with its record to notice.
  discovery::setFixedText(database.recordAt(database.findRecordByMac(mac(0x11)))->recordName, "Garage");
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"Garage", "Device 3"}));
  // A record with an empty password gives an empty cell, unlike a station with no record, which
  // shows the "not entered" marker.
  EXPECT_EQ(column(kPasswordColumn), QStringList({"****", ""}));
}

TEST_F(RemoteListTest, RowsFollowTheirDeviceWhenSlotsMove) {
  record("A", mac(0x11));
  record("B", mac(0x12));
  record("C", mac(0x13));
  device(0, mac(0x11), kAv, 10);
  device(1, mac(0x12), kAv, 20);
  device(2, mac(0x13), kAv, 30);
  // For the rate column direction 1 puts the highest first: 30, 20, 10 gives C, B, A. Text columns
  // run the other way, with direction 1 ascending.
  database.sortColumn = kRateColumn;
  database.sortDirection = 1;
  makeList();
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"C", "B", "A"}));

  // Slot 0 freed and the others moved down; a new device takes slot 2.
  card.remotes[0] = card.remotes[1];
  card.remotes[1] = card.remotes[2];
  // Cleared first because device() sets only some fields; the rest would still be those copied
  // with C's old slot.
  card.remotes[2] = {};
  device(2, mac(0x14), kAv, 25);
  refresh();
  // Slots now hold B at 20, C at 30 and the newcomer at 25, so highest first gives C, newcomer, B.
  // A row tied to its slot number instead of its address would show the wrong name here.
  EXPECT_EQ(column(kNameColumn), QStringList({"C", "Intellon Device 3", "B"}));
}

TEST_F(RemoteListTest, TypeChangeRedrawsTheRowImage) {
  device(0, mac(0x11), kHp1, 10);
  makeList();
  refresh();
  QTreeWidgetItem* row = list->topLevelItem(0);
  // The cache key identifies an icon's contents, so a different key after the refresh shows that a
  // new image was set without comparing pixels.
  const qint64 before = row->icon(0).cacheKey();
  // The type is changed directly and not through device(), which would also raise the rate flag
  // and give the refresh a second reason to redraw.
  card.remotes[0].remoteType = kTurbo;
  card.remotes[0].typeChanged = 1;
  refresh();
  EXPECT_NE(row->icon(0).cacheKey(), before);
}

// The sort of a fresh start: column 1, direction 1, no column remembered.
TEST_F(RemoteListTest, ColumnClicksFollowTheRememberedDirections) {
  record("n1", mac(0x11));
  record("n2", mac(0x12));
  record("n3", mac(0x13));
  device(0, mac(0x11), kAv, 30);
  device(1, mac(0x12), kAv, 10);
  device(2, mac(0x13), kAv, 20);
  std::array<std::int32_t, kRemoteColumnCount> memory{};
  // The sort state works on the database's own sort fields and on this array of directions per
  // column. A click changes them there, and sortRows() then reads column and direction from the
  // database.
  SortState sort{database.sortColumn, database.sortDirection, memory};
  makeList();
  refresh();
  EXPECT_EQ(column(kNameColumn), QStringList({"n1", "n2", "n3"}));  // by MAC, first first

  // Plays the part of the page: the list does not sort itself on a click, so the state is updated
  // first and the rows are sorted afterwards.
  const auto click = [&](int number) {
    sort.columnClicked(number);
    list->sortRows(card, database);
    return column(kNameColumn);
  };
  // The array starts at zero, so the first click on a column sorts in direction 0, which is lowest
  // first for rates: 10, 20, 30 gives n2, n3, n1.
  EXPECT_EQ(click(kRateColumn), QStringList({"n2", "n3", "n1"}));  // lowest rate first
  EXPECT_EQ(click(kRateColumn), QStringList({"n1", "n3", "n2"}));  // then highest first
  EXPECT_EQ(click(kMacColumn), QStringList({"n3", "n2", "n1"}));   // MAC texts reversed
  // Returning from another column reuses the direction remembered for the rate and does not flip
  // it; only a repeated click on the current column does.
  EXPECT_EQ(click(kRateColumn), QStringList({"n1", "n3", "n2"}));  // back: highest first
  EXPECT_EQ(list->header()->sortIndicatorSection(), list->sectionOfColumn(kRateColumn));
  EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(RemoteListTest, PasswordSortsByPasswordWithoutTheRateColumn) {
  // Has to precede makeList(). Hiding the rate shifts the sections after it, so section 3 is now
  // the password, whose column number is 4.
  preferences.showRateColumn = 0;
  record("n1", mac(0x11), "pear");
  record("n2", mac(0x12), "apple");
  record("n3", mac(0x13), "fig");
  // Rates rise with the slot, 10, 20, 30, while the passwords are in another order, so sorting by
  // the wrong column would give a different result below.
  for (int i = 0; i < 3; ++i) device(i, mac(static_cast<std::uint8_t>(0x11 + i)), kAv, 10.0 * (i + 1));
  makeList();
  std::vector<int> clicks;
  QObject::connect(list.get(), &RemoteDeviceList::columnClicked, [&](int c) { clicks.push_back(c); });
  refresh();

  // Sections: name, MAC, quality, password.
  emit list->header()->sectionClicked(3);
  ASSERT_EQ(clicks.size(), 1u);
  const int clicked = clicks[0];
  EXPECT_EQ(clicked, kPasswordColumn);
  std::array<std::int32_t, kRemoteColumnCount> memory{};
  // A temporary is enough because the state lives in the database and the array, so the second
  // click below still finds what the first one stored.
  SortState{database.sortColumn, database.sortDirection, memory}.columnClicked(clicked);
  list->sortRows(card, database);
  // Reversed text order is pear, fig, apple, hence n1, n3, n2.
  EXPECT_EQ(column(kNameColumn), QStringList({"n1", "n3", "n2"}));  // direction 0: reversed
  SortState{database.sortColumn, database.sortDirection, memory}.columnClicked(clicked);
  list->sortRows(card, database);
  EXPECT_EQ(column(kNameColumn), QStringList({"n2", "n3", "n1"}));
}

TEST_F(RemoteListTest, ColumnLayoutIsSavedAndAppliedAfterLoading) {
  record("n1", mac(0x11));
  makeList();
  QHeaderView* header = list->header();
  // moveSection() takes visual positions, so the password's section is first translated from its
  // logical index. It lands at the far left.
  header->moveSection(header->visualIndex(list->sectionOfColumn(kPasswordColumn)), 0);
  header->resizeSection(list->sectionOfColumn(kMacColumn), 173);
  // The database knows nothing of the widget: saving asks this hook for the current layout. The
  // previously stored layout goes in, so that columns not on screen can keep their saved values.
  database.remoteList.captureColumnLayout = [&] { return list->captureColumnLayout(database.columnLayout()); };
  std::int32_t currentCard = 0;
  discovery::CardNetworks cards{};
  ASSERT_EQ(database.saveDatabase(currentCard, cards), store::SaveResult::Saved);
  // The order lists column numbers from left to right: password (4) first, the others following in
  // their usual sequence.
  EXPECT_EQ(database.columnLayout().order, (std::array<std::int32_t, 5>{4, 0, 1, 2, 3}));

  ListFixture second;
  // QFile::copy() does not overwrite, so this works only while the second fixture has not saved a
  // database of its own.
  ASSERT_TRUE(QFile::copy(QString::fromStdString(database.path()),
                          QString::fromStdString(second.database.path())));
  RemoteDeviceList& other = second.makeList();
  // The hook has to be set before loading, since loading is what calls it with the stored layout.
  second.database.remoteList.applyColumnLayout = [&](const store::ColumnLayout& l) { other.applyColumnLayout(l); };
  ASSERT_EQ(second.database.loadDatabase(currentCard, cards), store::LoadResult::Loaded);
  EXPECT_EQ(other.header()->logicalIndex(0), other.sectionOfColumn(kPasswordColumn));
  EXPECT_EQ(other.header()->logicalIndex(1), other.sectionOfColumn(kNameColumn));
  EXPECT_EQ(other.header()->sectionSize(other.sectionOfColumn(kMacColumn)), 173);
}

TEST_F(RemoteListTest, LayoutOfHiddenColumnsAndBadOrdersIsKept) {
  // Set before makeList(), so the list is built without a quality section while the layouts below
  // still describe all five columns.
  preferences.showQualityColumn = 0;
  makeList();
  store::ColumnLayout layout;
  // Quality (3) leads this order but is hidden, so it is skipped and the rate (2) becomes the
  // first section on screen.
  layout.order = {3, 2, 1, 0, 4};
  layout.widths = {150, store::kHeaderFitWidth, 90, 333, 0};
  list->applyColumnLayout(layout);
  QHeaderView* header = list->header();
  EXPECT_EQ(header->logicalIndex(0), list->sectionOfColumn(kRateColumn));
  EXPECT_EQ(header->sectionSize(list->sectionOfColumn(kMacColumn)),
            header->sectionSizeHint(list->sectionOfColumn(kMacColumn)));
  const store::ColumnLayout captured = list->captureColumnLayout(layout);
  // Columns on screen come first, in their visual order 2, 1, 0, 4, and the hidden quality column
  // is appended, so its earlier leading place is not kept.
  EXPECT_EQ(captured.order, (std::array<std::int32_t, 5>{2, 1, 0, 4, 3}));
  EXPECT_EQ(captured.widths[kQualityColumn], 333);  // hidden: as it was saved

  const int before = header->logicalIndex(0);
  layout.order = {0, 0, 1, 2, 3};  // not a permutation: the order is left alone
  list->applyColumnLayout(layout);
  EXPECT_EQ(header->logicalIndex(0), before);
}

class NameEditTest : public RemoteListTest {
 protected:
  // Sorting by address puts Kitchen in row 0 and Office in row 1, which the tests rely on. The
  // list is shown because clicks and the inline editor need cells with a real position.
  void SetUp() override {
    record("Kitchen", mac(0x11));
    record("Office", mac(0x12));
    device(0, mac(0x11), kAv, 10);
    device(1, mac(0x12), kAv, 20);
    makeList();
    list->show();
    refresh();
  }
  // Null when no name is being edited, so tests check it before use. It is looked up each time
  // because every edit may have its own editor.
  QLineEdit* editor() const { return list->findChild<QLineEdit*>(); }
  void key(QWidget* target, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, which is why the event can live on
    // the stack.
    QApplication::sendEvent(target, &press);
    QApplication::processEvents();  // Enter commits through a queued call
  }
};

TEST_F(NameEditTest, EnterEndsWithTheTextAndLeavesTheCellToThePage) {
  EditJournal journal(*list);
  list->startRename(1);
  EXPECT_EQ(journal.began, std::vector<int>{1});
  ASSERT_NE(editor(), nullptr);
  editor()->setText("Garage");
  key(editor(), Qt::Key_Return);
  ASSERT_EQ(journal.ended.size(), 1u);
  EXPECT_EQ(journal.ended[0].row, 1);
  EXPECT_FALSE(journal.ended[0].cancelled);
  EXPECT_EQ(journal.ended[0].text, "Garage");
  // The typed name leaves the list only through the signal; the cell keeps the record's name until
  // the owner accepts the change.
  EXPECT_EQ(column(kNameColumn), QStringList({"Kitchen", "Office"}));
}

TEST_F(NameEditTest, EscapeAndARemovedRowCancel) {
  EditJournal journal(*list);
  list->startRename(0);
  ASSERT_NE(editor(), nullptr);
  editor()->setText("Garage");
  key(editor(), Qt::Key_Escape);
  ASSERT_EQ(journal.ended.size(), 1u);
  EXPECT_TRUE(journal.ended[0].cancelled);

  // The device drops off while its name is being edited: the edit ends.
  list->startRename(0);
  EXPECT_TRUE(list->editingName());
  // Removing the row with its editor open must still report an end, marked cancelled, or the page
  // would go on waiting for a result.
  card.remotes[0].present = 0;
  refresh();
  ASSERT_EQ(journal.ended.size(), 2u);
  EXPECT_TRUE(journal.ended[1].cancelled);
  EXPECT_FALSE(list->editingName());
}

TEST_F(NameEditTest, ClickOnTheSelectedRowsNameStartsEditingOtherCellsDoNot) {
  // The view holds back the edit for this interval in case a second click makes it a double click;
  // 1 ms keeps the test short.
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
  EditJournal journal(*list);
  // The row must already be current: a click on a selected row's name starts the edit, whereas the
  // first click would only select it.
  list->setCurrentItem(list->topLevelItem(0));
  const auto clickAt = [&](int columnNumber) {
    const QRect cell = list->visualItemRect(list->topLevelItem(0));
    // Uses the section's position in the viewport, a little way in from its left edge, so the
    // click follows the column wherever the layout puts it.
    const int x = list->header()->sectionViewportPosition(list->sectionOfColumn(columnNumber)) + 30;
    const QPointF at(x, cell.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
    // Qt starts the edit from a timer after the double-click interval: give it real time.
    QElapsedTimer waited;
    waited.start();
    // A click that starts an edit ends the loop early. One that must not start any uses up the
    // full 500 ms, which is what gives the empty journal below its meaning.
    while (journal.began.empty() && waited.elapsed() < 500) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(2);
    }
  };
  // The address cell goes first, while the journal is still empty; after the name click an
  // unwanted edit could not be told apart from the wanted one.
  clickAt(kMacColumn);
  EXPECT_TRUE(journal.began.empty());
  clickAt(kNameColumn);
  EXPECT_EQ(journal.began, std::vector<int>{0});
}

}  // namespace
}  // namespace corvane::ui
