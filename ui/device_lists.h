// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Main page's two report lists. The local list has one row per card with
// a powerline adapter cabled to it; the remote list one row per remote device
// of the current card, updated in place as the scan changes the card's table:
// rows are found again by their MAC text and only cells that changed are
// rewritten. Its columns can be dragged and resized; their order and widths
// are kept in the database file.
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discovery/remote_records.h"
#include "platform/mac.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"
#include "ui/quality_labels.h"
#include "ui/remote_rows.h"

namespace corvane::ui {

// The list text colour of a preference code: 1 green, 2 blue, 3 red, 4 grey,
// above 4 the code itself as 0x00BBGGRR, 0 and below black.
QColor colourOfCode(std::int32_t code);

class LocalDeviceList final : public QTreeWidget {
  Q_OBJECT
 public:
  struct Row {
    std::string typeName;  // deviceTypeName of the card
    Mac mac;
  };

  LocalDeviceList(const store::Preferences& preferences, QWidget* parent = nullptr);

  // Replaces every row, then selects and focuses row `selectedRow`.
  void fillLocalList(const std::vector<Row>& rows, int selectedRow);
  int firstSelectedRow() const;
};

// What the remote list reads besides the card's table and the records.
struct RemoteListContext {
  const store::VendorTable& vendors;
  const store::Preferences& preferences;
  const QualityLabels& quality;
  QString pictureFolder;              // the device bitmaps' folder
  std::function<std::int64_t()> now;  // seconds since the epoch, for last-seen times
};

class RemoteDeviceList final : public QTreeWidget {
  Q_OBJECT
 public:
  explicit RemoteDeviceList(RemoteListContext context, QWidget* parent = nullptr);

  // The column number of a section, and the section of a column number (-1 when not shown).
  int columnOfSection(int section) const;
  int sectionOfColumn(int column) const;
  bool hasColumn(int column) const { return sectionOfColumn(column) >= 0; }

  // Brings the rows in line with the card's table and the records (names,
  // passwords, sort order), then sorts them. The caller calls it only while
  // the card's local device is present. Both are read, never written; the
  // list keeps reading the records until the next refresh or sort, so the
  // caller keeps them alive until then (a snapshot does).
  void refreshRemoteList(const discovery::CardNetwork& card, const Mac& localMac,
                         const store::DeviceDatabase& records);
  // Rewrites the name and password of a device's row from the records of
  // the last refresh.
  void updateRecordCells(const Mac& mac);
  // Sorts by the records' sortColumn and sortDirection.
  void sortRows(const discovery::CardNetwork& card, const store::DeviceDatabase& records);

  int findRowByMac(const Mac& mac) const;  // -1 when no row has it
  void removeRowByMac(const Mac& mac);
  void clearRemoteList();

  int firstSelectedRow() const;  // -1 when none
  // The MAC text of the first selected row (at most 79 characters); row + 1,
  // or 0 when no row is selected.
  int selectedRowMacText(std::string& text) const;
  void setSelectedRowName(const QString& name);
  void setRowName(int row, const QString& name);
  QString macTextOfRow(int row) const;
  int slotOfRow(int row) const;

  // Starts editing the name of a row (the Rename button).
  void startRename(int row);
  bool editingName() const { return editedRow_.isValid(); }

  store::ColumnLayout captureColumnLayout(const store::ColumnLayout& previous) const;
  void applyColumnLayout(const store::ColumnLayout& layout);

 signals:
  // A name edit began on a row, and ended (cancelled, or with the new text).
  void labelEditBegan(int row);
  void labelEditEnded(int row, bool cancelled, const QString& text);
  // A header was clicked: the column number.
  void columnClicked(int column);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  friend class RemoteRowItem;
  friend class ListDelegate;

  // A new row for a slot.
  void addRemoteRow(const discovery::CardNetwork& card, int slot);
  // Shows the name and password of the device's record when it has one;
  // rewrites the image when the type differs from the one drawn and the
  // rate and quality cells when the rate does.
  void updateRemoteRow(QTreeWidgetItem* row, const discovery::CardNetwork& card, int slot);
  void setupImages();
  void setupColumns();
  void setCell(QTreeWidgetItem* row, int column, const std::string& text);
  // The quality cell: the band's name, the bar's length, and a spoken text.
  void setQualityCell(QTreeWidgetItem* row, double rate, std::int32_t type);
  // The masked password with a tooltip that says what its marker means.
  void setPasswordCell(QTreeWidgetItem* row, const store::DeviceRecord* record);
  void setRowImage(QTreeWidgetItem* row, std::int32_t remoteType);
  void showRecordCells(QTreeWidgetItem* row, const Mac& mac);
  void deleteRow(int row);
  void cancelNameEdit();
  bool rowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

  RemoteListContext context_;
  std::vector<int> columns_;  // column numbers by section
  std::vector<QIcon> images_;
  const discovery::CardNetwork* sortingCard_ = nullptr;  // set while sortRows runs
  const store::DeviceDatabase* records_ = nullptr;       // of the last refresh or sort
  QPersistentModelIndex editedRow_;  // the name being edited
  QPointer<QWidget> editor_;
  QString committedText_;
  bool committed_ = false;
};

}  // namespace corvane::ui
