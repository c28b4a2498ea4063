// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/column_fit.h"
#include "window_bench.h"

namespace corvane::test {

namespace {

// Walks the widgets below a window and adds one line per problem to the caller's Findings, without
// stopping at the first. walkAccessibility maps buddy widgets to their labels, then collects
// mnemonic letters from labels and buttons in one table to find clashes. walkTruncation compares
// the width each text needs with the width its widget has. Both go by visibility relative to the
// top widget, so a page on an unselected tab is left out.
QString nameOf(const QWidget* widget) {
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                         widget->objectName());
}

// Disabled widgets are left out here, but walkTruncation checks them too, since their text is
// still drawn.
bool shown(const QWidget* widget, const QWidget& top) { return widget->isVisibleTo(&top) && widget->isEnabled(); }

// The labels that name a buddy, by the buddy.
QHash<const QWidget*, const QLabel*> buddiesOf(QWidget& top) {
  QHash<const QWidget*, const QLabel*> buddies;
  for (const QLabel* label : top.findChildren<QLabel*>())
    if (label->buddy() && label->isVisibleTo(&top)) buddies.insert(label->buddy(), label);
  return buddies;
}

// A label with line breaks needs only the width of its longest line, not the sum of them all.
int widestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

}  // namespace

QString withoutMnemonic(QString text) {
  // Each match takes the mark and the character after it, so a doubled mark is used up as a pair:
  // "Save && &Quit" becomes "Save & Quit". A lone mark at the end stays.
  text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
  return text;
}

QChar mnemonicOf(const QString& text) {
  // Stops one short of the end, as a mark there has no letter after it. In "Save && &Quit" the
  // pair at 5 and 6 is skipped and the mark at 8 gives 'q'.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
}

void walkAccessibility(QWidget& top, Findings& findings) {
  const auto buddies = buddiesOf(top);
  QHash<QChar, QString> taken;
  // The latest owner replaces the one before, so three owners of one letter give two findings,
  // each naming the previous owner.
  const auto claim = [&](QChar letter, const QString& owner) {
    if (taken.contains(letter)) findings.add("mnemonic '" + QString(letter) + "' of " + owner + " also on " + taken[letter]);
    taken.insert(letter, owner);
  };
  // Labels claim their letters before the buttons do, so a clash between the two is reported on
  // the button.
  for (const QLabel* label : buddies) {
    const QChar letter = mnemonicOf(label->text());
    if (letter.isNull()) findings.add("buddy label without mnemonic: " + label->text());
    else claim(letter, "label " + withoutMnemonic(label->text()));
  }
  for (QWidget* widget : top.findChildren<QWidget*>()) {
    if (!shown(widget, top)) continue;
    if (widget->focusPolicy() != Qt::NoFocus) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
      if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
        findings.add("no accessible name: " + nameOf(widget));
    }
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // Buttons without text, such as those with only an icon, need no mnemonic or tooltip here;
    // their accessible name was already checked above if they take focus.
    if (!button || button->text().isEmpty()) continue;
    const QChar letter = mnemonicOf(button->text());
    if (!letter.isNull()) claim(letter, "button " + withoutMnemonic(button->text()));
    else if (!buddies.contains(button)) findings.add("button without mnemonic: " + button->text());
    if (button->toolTip().isEmpty()) findings.add("button without tooltip: " + withoutMnemonic(button->text()));
  }
}

void walkTruncation(QWidget& top, Findings& findings) {
  for (QLabel* label : top.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&top) || label->wordWrap() || label->text().isEmpty() || label->pixmap().isNull() == false)
      continue;
    // The tags of rich text would be measured as if they were shown, giving a width that is too
    // large.
    if (Qt::mightBeRichText(label->text())) continue;
    const int needed = widestLine(label->fontMetrics(), withoutMnemonic(label->text()));
    // The contents rectangle leaves out frame and margins, so this is the room the text really
    // has; the button check below uses the full width.
    if (label->contentsRect().width() < needed)
      findings.add(QStringLiteral("label cut (%1 < %2): %3").arg(label->contentsRect().width()).arg(needed).arg(label->text()));
  }
  for (QAbstractButton* button : top.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&top) || button->text().isEmpty()) continue;
    const int needed = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
    if (button->width() < needed)
      findings.add(QStringLiteral("button cut (%1 < %2): %3").arg(button->width()).arg(needed).arg(button->text()));
  }
  for (QTreeWidget* list : top.findChildren<QTreeWidget*>()) {
    if (!list->isVisibleTo(&top)) continue;
    QHeaderView* header = list->header();
    for (int column = 0; column < header->count(); ++column) {
      // A hidden section has size 0 and would otherwise be reported as cut.
      if (header->isSectionHidden(column)) continue;
      const int needed = ui::neededColumnWidth(*list, column);
      if (header->sectionSize(column) < needed)
        findings.add(QStringLiteral("column cut (%1 < %2): %3 of %4")
                         .arg(header->sectionSize(column))
                         .arg(needed)
                         .arg(list->headerItem()->text(column), nameOf(list)));
    }
  }
}

}  // namespace corvane::test
