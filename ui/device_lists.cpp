// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/device_lists.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "discovery/record_new_devices.h"
#include "security/device_password.h"
#include "ui/bitmap.h"
#include "ui/column_fit.h"
#include "ui/translation.h"

namespace corvane::ui {

namespace {

constexpr int kSlotRole = Qt::UserRole;  // the row's item value: its slot on the card
constexpr int kQualityFractionRole = Qt::UserRole + 1;  // the rate's share of the family's full scale, 0 to 1
constexpr int kRateDrawnRole = Qt::UserRole + 2;        // the rate the row's cells show
constexpr int kTypeDrawnRole = Qt::UserRole + 3;        // the remote type the row's image shows
constexpr int kBarMargin = 3;          // between a quality bar and its cell's edges
constexpr int kBarAlpha = 96;          // the bar is the highlight colour, see-through under the text
constexpr double kMinContrast = 3.0;   // WCAG ratio a maker's list colour needs against the background
constexpr std::size_t kMacTextLength = 79;
constexpr int kCellPadding = 16;       // both margins of a cell's text and the icon's gap
constexpr int kMaxSavedWidth = 4000;   // a wider saved width is not believed
constexpr int kFitHeaderWidth = store::kHeaderFitWidth;
constexpr int kFitContentsWidth = -1;

// The device bitmaps of the remote list's images 0, 1 and 2.
constexpr const char* kRowImageFiles[] = {"oemDeviceIconLS.bmp", "oemDeviceIconHS.bmp",
                                          "oemDeviceIconLS.bmp"};
constexpr char kDeviceIconResource[] = ":/corvane/device-24.png";

// Texts as wide as the widest cell of each column, so nothing is clipped.
const char* const kWidthSamples[] = {"Intellon Device 00", "DD:DD:DD:DD:DD:DD", "000.00", "",
                                     "--- not entered ---"};

QString text(const std::string& s) { return QString::fromStdString(s); }

// The record of a 1-based index, or none.
const store::DeviceRecord* recordOf(const store::DeviceDatabase& records, int index) {
  return index >= 1 && index <= records.recordCount() ? &records.record(index - 1) : nullptr;
}

// Undoes the sRGB gamma of each channel and adds the channels up by weight. The weights sum to 1,
// so black gives 0 and white gives 1.
double relativeLuminance(const QColor& colour) {
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, and black on white gives 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The maker's text colour, where it reads well on the palette's background;
// otherwise the palette's own text colour stays (a dark palette included).
void setTextColour(QWidget& list, std::int32_t code) {
  if (code <= 0) return;
  const QColor colour = colourOfCode(code);
  QPalette palette = list.palette();
  if (contrastRatio(colour, palette.color(QPalette::Base)) < kMinContrast) return;
  // The Disabled group is not touched, so a disabled list keeps the palette's own text colour.
  palette.setColor(QPalette::Active, QPalette::Text, colour);
  palette.setColor(QPalette::Inactive, QPalette::Text, colour);
  list.setPalette(palette);
}

// The bar styles label a rate with a row of '|': the list draws a bar instead
// and names the band in words.
bool drawnAsBar(const QualityLabels& quality) {
  // Style 4 is a bar even if labels were given. Another style is one when it has no labels and is
  // not the percent style.
  return quality.style() == 4 || (quality.labels().empty() && quality.style() != kPercentQualityStyle);
}

double fullScaleOf(std::int32_t type) {
  if (type == discovery::kRemoteHomePlug1) return kFullScaleHomePlug1;
  if (type == discovery::kRemoteTurbo) return kFullScaleTurbo;
  return kFullScaleAv;
}

// A rate that is zero, negative, infinite or not a number counts as no rate, and one above full
// scale is capped, so the result stays within 0 to 1.
double qualityFraction(double rate, std::int32_t type) {
  if (!std::isfinite(rate) || rate <= 0) return 0;
  return std::min(rate / fullScaleOf(type), 1.0);
}

QString qualityWord(double fraction) {
  if (fraction <= 0) return {};
  if (fraction >= 0.8) return RemoteDeviceList::tr("Excellent");
  if (fraction >= 0.6) return RemoteDeviceList::tr("Very good");
  if (fraction >= 0.4) return RemoteDeviceList::tr("Good");
  if (fraction >= 0.2) return RemoteDeviceList::tr("Fair");
  return RemoteDeviceList::tr("Poor");
}

// What the password cell's markers mean.
QString passwordToolTip(std::string_view stored) {
  // The markers are prefixes of the stored text itself, so they must be looked for before the text
  // is taken for an ordinary password.
  if (stored.starts_with(security::kCheckMarker))
    return RemoteDeviceList::tr("CHECK: the device did not answer when its password was tested; "
                                "it is tested again when you enter it once more.");
  if (stored.starts_with(security::kNotMarker))
    return RemoteDeviceList::tr("Not: the device refused this password. Enter the password printed on the device.");
  if (stored.empty()) return RemoteDeviceList::tr("No password entered: use Enter Password.");
  return RemoteDeviceList::tr("The device password is stored (shown hidden).");
}

void setupReportList(QTreeWidget& list) {
  list.setRootIsDecorated(false);
  list.setItemsExpandable(false);
  // Lets the view take the row height from the first row, which holds as long as the rows share
  // one font and icon size.
  list.setUniformRowHeights(true);
  list.setAllColumnsShowFocus(true);
  list.setSelectionMode(QAbstractItemView::SingleSelection);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setSortingEnabled(false);  // the lists sort themselves, by their own rule
  list.header()->setSectionsClickable(true);
  list.header()->setStretchLastSection(true);
  list.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The widest label a quality style shows up to each family's full-scale rate.
QString qualitySample(const QualityLabels& quality, const QFontMetrics& metrics) {
  QString widest;
  if (drawnAsBar(quality)) {
    // One fraction from the middle of each band, so the translated form of every word that
    // qualityWord can give for a real rate is measured.
    for (const double fraction : {0.1, 0.3, 0.5, 0.7, 0.9})
      if (metrics.horizontalAdvance(qualityWord(fraction)) > metrics.horizontalAdvance(widest))
        widest = qualityWord(fraction);
    return widest;
  }
  const auto consider = [&widest](const std::string& label) {
    if (static_cast<qsizetype>(label.size()) > widest.size()) widest = text(label);
  };
  consider(quality.qualityLabel(kFullScaleHomePlug1, discovery::kRemoteHomePlug1));
  consider(quality.qualityLabel(kFullScaleTurbo, discovery::kRemoteTurbo));
  consider(quality.qualityLabel(kFullScaleAv, discovery::kRemoteAv));
  for (const auto& label : quality.labels()) consider(label);
  return widest;
}

}  // namespace

// Codes 1 to 4 pick fixed colours, zero and negative codes give black, and any other code is taken
// as a packed colour value.
QColor colourOfCode(std::int32_t code) {
  switch (code) {
    case 1: return QColor(0, 128, 0);
    case 2: return QColor(0, 0, 255);
    case 3: return QColor(255, 0, 0);
    case 4: return QColor(96, 96, 96);
    default: break;
  }
  if (code <= 0) return QColor(0, 0, 0);
  const auto value = static_cast<std::uint32_t>(code);
  // Red sits in the lowest byte: 255 is pure red and 0xFF0000 is pure blue.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// A column's width: its width at creation, widened to fit its header and a
// sample of its widest cell (with the row icon in the first column) in the
// list's own font.
int fittingWidth(const QTreeWidget& list, int section, int width, const QString& sample) {
  const int icon = section == 0 ? list.iconSize().width() : 0;
  // For example, a first column created at 100 with a header hint of 80, a sample 90 wide and a
  // 24-pixel icon becomes 90 + 24 + 16 = 130 wide.
  return std::max({width, list.header()->sectionSizeHint(section),
                   list.fontMetrics().horizontalAdvance(sample) + icon + kCellPadding});
}

// The list is never narrower than its columns as created, so none is clipped.
void fitWidthToColumns(QTreeWidget& list) {
  // Counts the frame on both sides and a vertical scroll bar, so a bar that appears later covers
  // no column. The sum is taken at the call; widening a column afterwards does not raise the
  // minimum.
  int width = 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
  for (int section = 0; section < list.header()->count(); ++section) width += list.header()->sectionSize(section);
  list.setMinimumWidth(width);
}

// A remote row; it sorts by the list's rule for its slot.
class RemoteRowItem final : public QTreeWidgetItem {
 public:
  // The flag covers the whole row, because a QTreeWidgetItem has no flags per column;
  // RemoteDeviceList::edit narrows editing down to the name cell.
  RemoteRowItem() { setFlags(flags() | Qt::ItemIsEditable); }
  bool operator<(const QTreeWidgetItem& other) const override {
    // The cast is unchecked, so these items may be put in a RemoteDeviceList and in no other tree.
    // Outside a list there is no rule, and the items compare as equal.
    const auto* list = static_cast<const RemoteDeviceList*>(treeWidget());
    return list && list->rowLess(*this, other);
  }
};

// Takes text whose UTF-8 form fits a stored field of `bytes` bytes.
class StoredTextValidator final : public QValidator {
 public:
  StoredTextValidator(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
  State validate(QString& input, int&) const override {
    // Invalid, unlike Intermediate, makes the line edit refuse the keystroke, so the text never
    // grows past the limit.
    return input.toUtf8().size() <= bytes_ ? Acceptable : Invalid;
  }

 private:
  int bytes_;
};

// Grid lines when the preferences ask for them, and the name editor's owner.
class ListDelegate final : public QStyledItemDelegate {
 public:
  ListDelegate(bool gridLines, QObject* parent) : QStyledItemDelegate(parent), gridLines_(gridLines) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // setQualityCell stores this value whatever the label style is, so percent labels get a bar
    // behind them too. Cells without the value are painted the normal way.
    const QVariant fraction = index.data(kQualityFractionRole);
    if (fraction.isValid()) {
      paintQualityBar(painter, option, index, fraction.toDouble());
    } else {
      QStyledItemDelegate::paint(painter, option, index);
    }
    if (!gridLines_) return;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    // Only the bottom and right edges are drawn, so neighbouring cells do not double their shared
    // line.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }

  // The cell's background, a bar as long as the rate's share of full scale,
  // then the band's name over it in the palette's text colour.
  void paintQualityBar(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       double fraction) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString label = cell.text;
    // The label is kept aside and cleared here so that the style paints the background and
    // selection without it; drawn now, it would end up under the bar.
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    painter->save();
    QRect bar = cell.rect.adjusted(kBarMargin, kBarMargin, -kBarMargin, -kBarMargin);
    // A cell 106 pixels wide leaves 100 between the margins, so a fraction of 0.5 gives a bar of
    // 50 pixels.
    bar.setWidth(static_cast<int>(bar.width() * std::clamp(fraction, 0.0, 1.0)));
    const bool selected = cell.state & QStyle::State_Selected;
    // A selected cell is already filled with the highlight colour, on which a bar of the same
    // colour would not show.
    QColor colour = cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
    colour.setAlpha(kBarAlpha);
    painter->fillRect(bar, colour);
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      cell.fontMetrics.elidedText(label, Qt::ElideRight, textRect.width()));
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // The record keeps 31 bytes: the editor takes no more, so nothing is cut unseen.
      line->setMaxLength(static_cast<int>(discovery::kRecordNameLength));
      // setMaxLength counts characters while the record counts bytes: 31 letters of two bytes each
      // would pass the first limit but need 62 bytes. The line edit is the validator's parent and
      // deletes it.
      line->setValidator(new StoredTextValidator(static_cast<int>(discovery::kRecordNameLength), line));
      line->setAccessibleName(RemoteDeviceList::tr("Device name"));
    }
    // The list compares this pointer in commitData and closeEditor to recognise its name editor.
    // It is found through the delegate's parent, so the delegate must be created with the list as
    // parent.
    if (auto* list = qobject_cast<RemoteDeviceList*>(this->parent())) list->editor_ = editor;
    return editor;
  }

 private:
  bool gridLines_;
};

// ---- local list ----

LocalDeviceList::LocalDeviceList(const store::Preferences& preferences, QWidget* parent)
    : QTreeWidget(parent) {
  setupReportList(*this);
  if (preferences.iconSize != 0) setIconSize(QSize(preferences.iconSize, preferences.iconSize));
  setHeaderLabels({translatedText(kDeviceTypeHeader), translatedText(kLocalMacHeader)});
  header()->setSectionsMovable(false);
  header()->resizeSection(0, fittingWidth(*this, 0, kDeviceTypeWidth, "HomePlug Turbo Device"));
  header()->resizeSection(1, fittingWidth(*this, 1, 0, kWidthSamples[kMacColumn]));
  fitWidthToColumns(*this);
}

void LocalDeviceList::fillLocalList(const std::vector<Row>& rows, int selectedRow) {
  clear();
  // With an icon size of 0 in the preferences the constructor sets none, the view's size stays
  // empty, and the rows get no icon.
  const QIcon icon = iconSize().isEmpty() ? QIcon() : QIcon(kDeviceIconResource);
  for (const Row& row : rows) {
    auto* item = new QTreeWidgetItem({translatedText(row.typeName), text(formatMac(row.mac))});
    if (!icon.isNull()) item->setIcon(0, icon);
    addTopLevelItem(item);
  }
  // clear() has dropped the old selection, so the caller says which row to select. An index
  // outside the list, such as -1, gives no item and selects nothing.
  if (QTreeWidgetItem* item = topLevelItem(selectedRow)) setCurrentItem(item);
}

int LocalDeviceList::firstSelectedRow() const {
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (topLevelItem(row)->isSelected()) return row;
  return -1;
}

// ---- remote list ----

RemoteDeviceList::RemoteDeviceList(RemoteListContext context, QWidget* parent)
    : QTreeWidget(parent), context_(std::move(context)) {
  setupReportList(*this);
  // The view does not take ownership of its delegate; the parent argument is what gets it deleted
  // with the list.
  setItemDelegate(new ListDelegate(context_.preferences.gridLines, this));
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setTextColour(*this, static_cast<std::int32_t>(context_.preferences.listTextColour));
  // Images come before columns, because setupColumns adds the icon size set here to the width of
  // the first section.
  setupImages();
  setupColumns();
}

void RemoteDeviceList::setupImages() {
  const int size = context_.preferences.iconSize;
  // images_ stays empty here, and setRowImage then finds no picture for any type.
  if (size == 0) return;
  setIconSize(QSize(size, size));
  for (const char* file : kRowImageFiles) {
    const QImage image = loadBitmap(context_.pictureFolder + '/' + file);
    // A missing picture keeps its place, so the image numbers stay right.
    images_.push_back(image.isNull()
                          ? style()->standardIcon(QStyle::SP_MessageBoxWarning)
                          : QIcon(QPixmap::fromImage(image.scaled(size, size, Qt::IgnoreAspectRatio,
                                                                  Qt::SmoothTransformation))));
  }
}

void RemoteDeviceList::setupColumns() {
  columns_ = shownRemoteColumns(context_.preferences);
  QStringList headers;
  for (const int column : columns_) headers << translatedText(kRemoteColumns[static_cast<std::size_t>(column)].header);
  setHeaderLabels(headers);
  QHeaderView* head = header();
  head->setSectionsMovable(true);
  head->setSectionResizeMode(QHeaderView::Interactive);
  head->setSortIndicatorShown(true);
  // Section -1 shows no arrow until sortRows has put the rows in order.
  head->setSortIndicator(-1, Qt::AscendingOrder);
  for (int section = 0; section < static_cast<int>(columns_.size()); ++section) {
    const int column = columns_[static_cast<std::size_t>(section)];
    QString sample = column == kPasswordColumn ? translatedText(kNotEnteredText) : QString(kWidthSamples[column]);
    // The sample table has an empty text for this column, as its widest label depends on the
    // quality style in use.
    if (column == kQualityColumn) sample = qualitySample(context_.quality, fontMetrics());
    head->resizeSection(section, fittingWidth(*this, section, kRemoteColumns[static_cast<std::size_t>(column)].width, sample));
  }
  fitWidthToColumns(*this);
  // The signal carries the column number, so the receiver does not need to know which columns are
  // hidden.
  connect(head, &QHeaderView::sectionClicked, this,
          [this](int section) { emit columnClicked(columnOfSection(section)); });
}

// Sections number just the shown columns. If columns_ holds 0, 1 and 4, section 2 is column 4; a
// section outside the list gives -1.
int RemoteDeviceList::columnOfSection(int section) const {
  if (section < 0 || section >= static_cast<int>(columns_.size())) return -1;
  return columns_[static_cast<std::size_t>(section)];
}

// The reverse of columnOfSection: with columns_ holding 0, 1 and 4, column 4 is section 2 and the
// hidden column 2 gives -1.
int RemoteDeviceList::sectionOfColumn(int column) const {
  const auto found = std::find(columns_.begin(), columns_.end(), column);
  return found == columns_.end() ? -1 : static_cast<int>(found - columns_.begin());
}

void RemoteDeviceList::setCell(QTreeWidgetItem* row, int column, const std::string& value) {
  const int section = sectionOfColumn(column);
  // Text for a hidden column is dropped, so callers can set a cell without asking whether it is
  // shown.
  if (section >= 0) row->setText(section, text(value));
}

void RemoteDeviceList::setRowImage(QTreeWidgetItem* row, std::int32_t remoteType) {
  const auto image = static_cast<std::size_t>(rowImageOfType(remoteType));
  // A negative image number turns into a huge unsigned value in the cast above, so this one test
  // rejects both ends of the range.
  if (image < images_.size()) row->setIcon(sectionOfColumn(kNameColumn), images_[image]);
}

void RemoteDeviceList::refreshRemoteList(const discovery::CardNetwork& card, const Mac& localMac,
                                         const store::DeviceDatabase& records) {
  records_ = &records;
  // A device whose slot was taken over or freed has no place in the table any more.
  for (int row = topLevelItemCount() - 1; row >= 0; --row) {
    const auto mac = parseMac(macTextOfRow(row).toStdString());
    const bool inTable = mac && std::any_of(card.remotes.begin(), card.remotes.end(),
                                            [&](const auto& d) { return d.mac == *mac; });
    if (!inTable) deleteRow(row);
  }
  for (int slot = 0; slot < static_cast<int>(discovery::kRemoteSlotCount); ++slot) {
    const auto& device = card.remotes[static_cast<std::size_t>(slot)];
    if (device.mac == kZeroMac) continue;
    const int row = findRowByMac(device.mac);
    if (row >= 0 && device.present) {
      // Slots move down when a device is removed: keep the row's value current.
      topLevelItem(row)->setData(0, kSlotRole, slot);
      updateRemoteRow(topLevelItem(row), card, slot);
    } else if (row >= 0) {
      deleteRow(row);
    } else if (device.present && device.mac != localMac) {
      addRemoteRow(card, slot);
    }
  }
  sortRows(card, records);
  widenColumnsToFit(*this);
}

void RemoteDeviceList::addRemoteRow(const discovery::CardNetwork& card, int slot) {
  const auto& device = card.remotes[static_cast<std::size_t>(slot)];
  auto* row = new RemoteRowItem;
  row->setData(0, kSlotRole, slot);
  const store::DeviceRecord* record =
      records_ ? recordOf(*records_, records_->findRecordByMac(device.mac)) : nullptr;
  if (record) {
    setCell(row, kNameColumn, std::string(discovery::fixedText(record->recordName)));
  } else {
    const std::string vendor = context_.vendors.lookupVendor(
        device.mac, context_.preferences.oemOui, context_.preferences.oemVendorName);
    setCell(row, kNameColumn, vendorDeviceName(vendor, topLevelItemCount() + 1));
  }
  setCell(row, kMacColumn, formatMac(device.mac));
  updateRemoteRow(row, card, slot);
  setPasswordCell(row, record);
  addTopLevelItem(row);
}

void RemoteDeviceList::updateRemoteRow(QTreeWidgetItem* row, const discovery::CardNetwork& card, int slot) {
  const auto& device = card.remotes[static_cast<std::size_t>(slot)];
  // A row listed before its device had a record takes the record's name once it exists.
  showRecordCells(row, device.mac);
  const QVariant typeDrawn = row->data(0, kTypeDrawnRole);
  if (!typeDrawn.isValid() || typeDrawn.toInt() != device.remoteType) {
    setRowImage(row, device.remoteType);
    row->setData(0, kTypeDrawnRole, device.remoteType);
  }
  const QVariant rateDrawn = row->data(0, kRateDrawnRole);
  if (rateDrawn.isValid() && rateDrawn.toDouble() == device.rates.currentMbps) return;
  row->setData(0, kRateDrawnRole, device.rates.currentMbps);
  if (hasColumn(kRateColumn)) setCell(row, kRateColumn, rateText(device.rates.currentMbps));
  if (hasColumn(kQualityColumn)) setQualityCell(row, device.rates.currentMbps, device.remoteType);
}

void RemoteDeviceList::setQualityCell(QTreeWidgetItem* row, double rate, std::int32_t type) {
  const int section = sectionOfColumn(kQualityColumn);
  const double fraction = qualityFraction(rate, type);
  const QString label = drawnAsBar(context_.quality) ? qualityWord(fraction)
                                                     : text(context_.quality.qualityLabel(rate, type));
  row->setText(section, label);
  row->setData(section, kQualityFractionRole, fraction);
  // The tooltip and screen readers get the same text. The rate is rounded to a whole number: in a
  // bar style, 84.6 at a fraction of 0.42 gives "Good, 85 Mbit/s". A style whose label is empty
  // falls back to the band's word.
  const QString spoken = fraction > 0 ? tr("%1, %2 Mbit/s").arg(label.isEmpty() ? qualityWord(fraction) : label)
                                                           .arg(rate, 0, 'f', 0)
                                      : tr("No link rate yet");
  row->setData(section, Qt::AccessibleTextRole, spoken);
  row->setToolTip(section, spoken);
}

void RemoteDeviceList::setPasswordCell(QTreeWidgetItem* row, const store::DeviceRecord* record) {
  // A missing record counts as an empty password, so the tooltip says that none was entered.
  const std::string stored = record ? std::string(discovery::fixedText(record->devicePassword)) : std::string();
  const int shownAt = sectionOfColumn(kPasswordColumn);
  if (shownAt >= 0) row->setText(shownAt, record ? text(maskPassword(stored)) : translatedText(kNotEnteredText));
  const int section = sectionOfColumn(kPasswordColumn);
  if (section >= 0) row->setToolTip(section, passwordToolTip(stored));
}

void RemoteDeviceList::updateRecordCells(const Mac& mac) {
  const int row = findRowByMac(mac);
  if (row >= 0) showRecordCells(topLevelItem(row), mac);
}

void RemoteDeviceList::showRecordCells(QTreeWidgetItem* row, const Mac& mac) {
  if (!records_) return;
  const store::DeviceRecord* record = recordOf(*records_, records_->findRecordByMac(mac));
  if (!record) return;
  setCell(row, kNameColumn, std::string(discovery::fixedText(record->recordName)));
  setPasswordCell(row, record);
}

bool RemoteDeviceList::rowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const {
  if (!sortingCard_ || !records_) return false;
  const RowSource source{*sortingCard_, *records_, context_.quality};
  return compareRemoteRows(source, a.data(0, kSlotRole).toInt(), b.data(0, kSlotRole).toInt(),
                           records_->sortColumn, records_->sortDirection) < 0;
}

void RemoteDeviceList::sortRows(const discovery::CardNetwork& card, const store::DeviceDatabase& records) {
  records_ = &records;
  sortingCard_ = &card;
  sortItems(0, Qt::AscendingOrder);  // the order comes from rowLess
  sortingCard_ = nullptr;
  // The arrow shows where the first row's value lies: up for the smallest first.
  const int column = records.sortColumn;
  const bool firstIsSmallest = (column == kRateColumn) != (records.sortDirection != 0);
  header()->setSortIndicator(sectionOfColumn(column),
                             firstIsSmallest ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int RemoteDeviceList::findRowByMac(const Mac& mac) const {
  // Rows are matched by text, so the MAC cell must keep the exact form that formatMac writes.
  const QString wanted = text(formatMac(mac));
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (macTextOfRow(row) == wanted) return row;
  return -1;
}

void RemoteDeviceList::removeRowByMac(const Mac& mac) {
  const int row = findRowByMac(mac);
  if (row >= 0) deleteRow(row);
}

void RemoteDeviceList::deleteRow(int row) {
  if (editedRow_.isValid() && editedRow_.row() == row) cancelNameEdit();
  const bool editing = editedRow_.isValid() && editor_;
  delete takeTopLevelItem(row);
  // Another row went: the name being typed keeps the keys.
  if (editing && editor_) editor_->setFocus();
}

void RemoteDeviceList::clearRemoteList() {
  // As in deleteRow, the edit has to end before its row goes.
  cancelNameEdit();
  clear();
}

int RemoteDeviceList::firstSelectedRow() const {
  for (int row = 0; row < topLevelItemCount(); ++row)
    if (topLevelItem(row)->isSelected()) return row;
  return -1;
}

// Returns the row counted from 1, so the first row gives 1 and 0 means that nothing is selected;
// macText is then left as it was.
int RemoteDeviceList::selectedRowMacText(std::string& macText) const {
  const int row = firstSelectedRow();
  if (row < 0) return 0;
  macText = macTextOfRow(row).toStdString().substr(0, kMacTextLength);
  return row + 1;
}

void RemoteDeviceList::setSelectedRowName(const QString& name) { setRowName(firstSelectedRow(), name); }

void RemoteDeviceList::setRowName(int row, const QString& name) {
  // A row of -1, as firstSelectedRow gives without a selection, has no item, and nothing is
  // changed.
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(sectionOfColumn(kNameColumn), name);
}

QString RemoteDeviceList::macTextOfRow(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(sectionOfColumn(kMacColumn)) : QString();
}

int RemoteDeviceList::slotOfRow(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kSlotRole).toInt() : -1;
}

// ---- name editing ----

void RemoteDeviceList::startRename(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  setFocus();
  setCurrentItem(item, sectionOfColumn(kNameColumn));
  // This arrives in edit() below, which notes the row and sends labelEditBegan, just as for an
  // edit the user starts.
  editItem(item, sectionOfColumn(kNameColumn));
}

bool RemoteDeviceList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const int nameSection = sectionOfColumn(kNameColumn);
  if (!index.isValid()) return false;
  // Only the name is edited; F2 on another cell edits the row's name.
  if (index.column() != nameSection) {
    if (trigger != EditKeyPressed) return false;
    // The second call is already on the name section, so it goes no deeper.
    return edit(index.siblingAtColumn(nameSection), trigger, event);
  }
  if (!QTreeWidget::edit(index, trigger, event)) return false;
  // A click on a selected cell makes Qt start a timer first, so true does not yet mean that an
  // editor is open; the state shows it. The test of editedRow_ keeps labelEditBegan to one signal
  // per edit.
  if (state() == EditingState && !editedRow_.isValid() && editor_) {
    // A persistent index follows its row when a refresh adds, removes or sorts rows during the
    // edit; a plain row number would go stale.
    editedRow_ = QPersistentModelIndex(index);
    committed_ = false;
    emit labelEditBegan(index.row());
  }
  return true;
}

void RemoteDeviceList::keyPressEvent(QKeyEvent* event) {
  // The Return that ends a name edit is the edit's own: it never reaches the
  // page's default button (Scan).
  if (editingName() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void RemoteDeviceList::commitData(QWidget* editor) {
  if (editor != editor_) return QTreeWidget::commitData(editor);
  // The page decides whether the name is taken; the cell keeps its text until then.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) committedText_ = line->text();
  // Enter makes the delegate commit and then close, while Escape closes without a commit, so
  // closeEditor can tell the two apart by this flag.
  committed_ = true;
}

void RemoteDeviceList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (editor != editor_ || !editedRow_.isValid()) return QTreeWidget::closeEditor(editor, hint);
  const int row = editedRow_.row();
  // The new text counts only when this is false; after a cancelled edit committedText_ may still
  // hold the text of an earlier one.
  const bool cancelled = !committed_ || hint == QAbstractItemDelegate::RevertModelCache;
  const QString newText = committedText_;
  // The edit's state is cleared before the base class closes the editor, so a nested call takes
  // the early return above and labelEditEnded is not sent twice.
  editedRow_ = QPersistentModelIndex();
  editor_ = nullptr;
  committed_ = false;
  QTreeWidget::closeEditor(editor, hint);
  // Sent last, when the editor is closed and the state is clear, so a receiver can start the next
  // edit at once.
  emit labelEditEnded(row, cancelled, newText);
}

void RemoteDeviceList::cancelNameEdit() {
  // The revert hint makes closeEditor report a cancelled edit even if text was committed before.
  if (editor_ && editedRow_.isValid()) closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
}

// ---- column layout ----

store::ColumnLayout RemoteDeviceList::captureColumnLayout(const store::ColumnLayout& previous) const {
  store::ColumnLayout layout = previous;
  std::vector<int> order;
  for (int visual = 0; visual < header()->count(); ++visual)
    order.push_back(columnOfSection(header()->logicalIndex(visual)));
  // Columns the preferences hide keep their saved width and go last.
  for (int column = 0; column < kRemoteColumnCount; ++column)
    if (!hasColumn(column)) order.push_back(column);
  // Shown and hidden columns together fill the whole order. If column 3 is hidden and column 4 was
  // dragged to the front, the result is 4, 0, 1, 2, 3.
  std::copy(order.begin(), order.end(), layout.order.begin());
  for (int section = 0; section < header()->count(); ++section)
    layout.widths[static_cast<std::size_t>(columnOfSection(section))] = header()->sectionSize(section);
  return layout;
}

void RemoteDeviceList::applyColumnLayout(const store::ColumnLayout& layout) {
  auto sorted = layout.order;
  std::sort(sorted.begin(), sorted.end());
  // The order must hold each column number once. With a repeated or unknown number the present
  // order stays, but the widths below are still applied.
  const bool validOrder = sorted == decltype(sorted){0, 1, 2, 3, 4};
  if (validOrder) {
    int visual = 0;
    for (const int column : layout.order) {
      const int section = sectionOfColumn(column);
      if (section < 0) continue;
      // Positions are filled from the left, so a later move does not disturb the ones already
      // placed. Hidden columns are skipped above without using up a position.
      header()->moveSection(header()->visualIndex(section), visual++);
    }
  }
  for (int section = 0; section < header()->count(); ++section) {
    // Saved widths are indexed by column number, not by section, so they stay right when other
    // columns are hidden. Apart from the two special values, a width outside 1 to kMaxSavedWidth,
    // such as 5000, leaves the section as it is.
    const int width = layout.widths[static_cast<std::size_t>(columnOfSection(section))];
    if (width == kFitHeaderWidth)
      header()->resizeSection(section, header()->sectionSizeHint(section));
    else if (width == kFitContentsWidth)
      resizeColumnToContents(section);
    else if (width > 0 && width <= kMaxSavedWidth)
      header()->resizeSection(section, width);
  }
}

}  // namespace corvane::ui
