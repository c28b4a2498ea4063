// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Report lists whose columns never cut their header or a cell: each column
// is widened (never narrowed, so a width the user chose stays) to the wider
// of its header and its widest cell, in the list's own font and style.
class QTreeWidget;

namespace corvane::ui {

void widenColumnsToFit(QTreeWidget& list);

// The width a column needs: its header's and its widest cell's.
int neededColumnWidth(const QTreeWidget& list, int column);

}  // namespace corvane::ui
