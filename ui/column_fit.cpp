// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/column_fit.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <algorithm>

namespace corvane::ui {

// Measures a column by asking the delegate of each cell for its size hint under the list's own
// font, icon size and style, and then resizes just those visible sections that are smaller than
// the result.
int neededColumnWidth(const QTreeWidget& list, int column) {
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.font = list.font();
  option.fontMetrics = list.fontMetrics();
  option.decorationSize = list.iconSize();
  option.features = QStyleOptionViewItem::HasDisplay;
  int widest = list.header()->sectionSizeHint(column);
  const QAbstractItemModel* model = list.model();
  // Called without a parent, rowCount() counts top-level rows, and with no rows the header's hint
  // is the result.
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, column);
    QAbstractItemDelegate* delegate = list.itemDelegateForIndex(index);
    widest = std::max(widest, delegate->sizeHint(option, index).width());
  }
  return widest;
}

void widenColumnsToFit(QTreeWidget& list) {
  QHeaderView* header = list.header();
  // The last section may stretch over the rest of the list: it is sized by the list.
  const int last = header->stretchLastSection() ? header->count() - 1 : header->count();
  for (int column = 0; column < last; ++column) {
    // A hidden section reports size 0 and would look too narrow.
    if (header->isSectionHidden(column)) continue;
    const int needed = neededColumnWidth(list, column);
    if (header->sectionSize(column) < needed) header->resizeSection(column, needed);
  }
}

}  // namespace corvane::ui
