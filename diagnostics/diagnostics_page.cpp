// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/diagnostics_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QCoreApplication>
#include <array>

#include "ui/column_fit.h"

namespace corvane::diagnostics {

namespace {

// Headers are kept as untranslated source text, because a constexpr table cannot call tr();
// QT_TRANSLATE_NOOP only marks them for the translation files, and addColumns translates them when
// a page is built.
struct ColumnSpec {
  const char* header;
  int width;  // pixels
};

// The order is that of the cells in a history ListRow, which fillList copies position by position.
// "MAC Address" has to stay at index 1: kHistoryMacColumn reads that cell to keep the selection
// and to name the device to delete.
constexpr std::array<ColumnSpec, 8> kHistoryColumns{{
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Device"), 80},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "MAC Address"), 110},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Password"), 120},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Rate (Mbps)"), 70},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Network"), 70},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Last Seen"), 100},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Vendor"), 80},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Firmware"), 290},
}};
// With diagnosticsLevel above 1.
constexpr std::array<ColumnSpec, 6> kTechnicalColumns{{
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Sent"), 45},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Misses"), 45},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Drops"), 45},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Fails"), 45},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Hi Rate"), 50},
    {QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Low Rate"), 60},
}};

// A column's place in the vector is its number in the list. The labels are set first because they
// create the columns whose widths follow; those widths are starting values that widenColumnsToFit
// then works on.
void addColumns(QTreeWidget* list, const std::vector<ColumnSpec>& columns) {
  QStringList headers;
  for (const ColumnSpec& column : columns) headers << DiagnosticsPage::tr(column.header);
  list->setHeaderLabels(headers);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    list->setColumnWidth(i, columns[static_cast<std::size_t>(i)].width);
  ui::widenColumnsToFit(*list);
}

// Setup shared by both lists. Single selection of whole rows lets selectedRowMacText take the
// first selected item as the only one. The parent owns the list.
QTreeWidget* reportList(QWidget* parent, const char* name) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromUtf8(name));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->header()->setStretchLastSection(false);
  return list;
}

// Clearing deletes the old items and with them the selection, so a caller that wants to keep the
// selection must read it beforehand. The new rows are added in one call and belong to the list.
void fillList(QTreeWidget* list, const std::vector<ListRow>& rows) {
  list->clear();
  QList<QTreeWidgetItem*> items;
  for (const ListRow& row : rows) {
    QStringList cells;
    for (const std::string& cell : row) cells << QString::fromStdString(cell);
    items << new QTreeWidgetItem(cells);
  }
  list->addTopLevelItems(items);
  ui::widenColumnsToFit(*list);
}

QPushButton* button(QWidget* parent, const QString& text, const QString& toolTip, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setToolTip(toolTip);
  return b;
}

}  // namespace

// The controls have to exist before the callback is set, since showLists fills them. The callback
// holds a bare pointer to this page.
DiagnosticsPage::DiagnosticsPage(DiagnosticsPageContext context, QWidget* parent)
    : Page(parent), context_(std::move(context)) {
  buildControls();
  context_.diagnostics.showLists = [this](const ReportLists& lists) { showLists(lists); };
}

// The Diagnostics object outlives the page, and a later fillDiagnosticsLists would otherwise call
// into a destroyed page.
DiagnosticsPage::~DiagnosticsPage() { context_.diagnostics.showLists = nullptr; }

void DiagnosticsPage::buildControls() {
  systemList_ = reportList(this, "systemList");
  // Overrides the single selection from reportList: no action works on a row of this list.
  systemList_->setSelectionMode(QAbstractItemView::NoSelection);
  addColumns(systemList_, {{kSystemColumn, kSystemColumnWidth}});

  historyList_ = reportList(this, "historyList");
  std::vector<ColumnSpec> columns(kHistoryColumns.begin(), kHistoryColumns.end());
  // Read once, while the page is built: 8 columns below kTechnicalLevel, 14 from it upwards. A
  // later change of the preference does not alter the columns of an existing page.
  if (context_.preferences.diagnosticsLevel >= kTechnicalLevel)
    columns.insert(columns.end(), kTechnicalColumns.begin(), kTechnicalColumns.end());
  addColumns(historyList_, columns);

  systemList_->setAccessibleName(tr("This computer and its adapters"));
  systemList_->setToolTip(tr("What the report says about this computer, its network cards and adapters"));
  historyList_->setAccessibleName(tr("Device history"));
  historyList_->setToolTip(tr("Every device this computer has seen, with when and where it was seen last"));
  delete_ = button(this, tr("&Delete"), tr("Forget the selected device and its password"), "deleteButton");
  save_ = button(this, tr("&Save Report..."), tr("Write the diagnostics report to a file"), "saveReportButton");
  print_ = button(this, tr("&Print Report"), tr("Print the diagnostics report on the default printer"),
                  "printReportButton");
  connect(delete_, &QPushButton::clicked, this, [this] { deleteClicked(); });
  connect(save_, &QPushButton::clicked, this, [this] { saveClicked(); });
  connect(print_, &QPushButton::clicked, this, [this] { printClicked(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // One stretch before the first button and one after each gives four equal gaps, so the buttons
  // stay evenly spread at any width.
  for (QPushButton* b : {delete_, save_, print_}) {
    buttons->addWidget(b);
    buttons->addStretch();
  }
  auto* layout = new QVBoxLayout(this);
  // 73 here and 88 for the history are stretch factors: of the spare height the system list gets
  // 73/161, about 45 percent, and the history the rest.
  layout->addWidget(systemList_, 73);
  auto* historyCaption = new QLabel(tr(kHistoryLabel), this);
  // The buddy makes the caption's "&history" shortcut move the focus to the list.
  historyCaption->setBuddy(historyList_);
  busy_ = new QLabel(tr("Building the report..."), this);
  busy_->setObjectName("reportBusy");
  busy_->setVisible(false);
  layout->addWidget(historyCaption);
  layout->addWidget(historyList_, 88);
  layout->addWidget(busy_);
  layout->addLayout(buttons);
}

// setAutoScan hands back the state to restore, which onDeactivated puts back, so the two calls
// must come in pairs. A second activation without a deactivation between them would overwrite the
// saved state.
void DiagnosticsPage::onActivated() {
  savedScanState_ = context_.autoScan.setAutoScan(false);
  context_.diagnostics.fillDiagnosticsLists();
}

void DiagnosticsPage::onDeactivated() { context_.autoScan.setAutoScan(savedScanState_); }

// However many paints arrive, one rebuild at most is waiting. The cycle of paint, rebuild and
// paint ends because showLists returns early when the lists are unchanged; without that the page
// would keep repainting itself.
void DiagnosticsPage::paintEvent(QPaintEvent* event) {
  Page::paintEvent(event);
  if (fillQueued_) return;
  // Not from inside the paint: the rebuild changes the lists' rows.
  fillQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the fill, so that a paint caused by new rows can queue one more rebuild.
    fillQueued_ = false;
    context_.diagnostics.fillDiagnosticsLists();
  });
}

// The selected MAC is read before any rebuild, since fillList deletes the rows. Each list is
// compared by itself, so a change in the system list leaves the history's rows and selection
// alone. shown_ is replaced last because both comparisons need the old lists.
void DiagnosticsPage::showLists(const ReportLists& lists) {
  if (lists == shown_) return;
  const std::optional<std::string> selected = selectedRowMacText();
  if (lists.system != shown_.system) fillList(systemList_, lists.system);
  if (lists.history != shown_.history) {
    fillList(historyList_, lists.history);
    // The same device stays selected across a rebuild.
    for (int row = 0; selected && row < historyList_->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = historyList_->topLevelItem(row);
      // The loop does not stop at a match, so with the same MAC text in two rows the later one
      // ends up selected. A device that has left the history leaves nothing selected.
      if (item->text(kHistoryMacColumn).toStdString() == *selected) historyList_->setCurrentItem(item);
    }
  }
  shown_ = lists;
}

// No selection gives nullopt, while a selected row with an empty MAC cell gives an empty string.
// Longer text is cut to kMacTextMax bytes.
std::optional<std::string> DiagnosticsPage::selectedRowMacText() const {
  const QList<QTreeWidgetItem*> selected = historyList_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  std::string text = selected.first()->text(kHistoryMacColumn).toStdString();
  if (text.size() > static_cast<std::size_t>(kMacTextMax)) text.resize(kMacTextMax);
  return text;
}

// Having no selection is passed on as nullopt, and deleteHistoryDevice deals with it.
void DiagnosticsPage::deleteClicked() {
  if (building_) return;
  context_.diagnostics.deleteHistoryDevice(selectedRowMacText());
}

// Without a worker, saveReport does everything on this thread. With one, the path is asked for
// first, so a cancelled dialog costs no report building.
void DiagnosticsPage::saveClicked() {
  if (building_) return;
  if (!context_.worker) {
    context_.diagnostics.saveReport();
    return;
  }
  const std::optional<std::string> path = context_.diagnostics.chooseReportFile();
  // A file that cannot be written is passed over in silence, as on this thread.
  if (path) buildReport([path = *path](const std::string& text) { Diagnostics::writeReportText(path, text); });
}

void DiagnosticsPage::printClicked() {
  if (building_) return;
  if (!context_.worker) {
    context_.diagnostics.printReport(context_.reportFolder);
    return;
  }
  // Capturing `this` holds here because buildReport calls the lambda only after finding the page
  // still alive.
  buildReport([this](const std::string& text) { context_.diagnostics.printReportText(context_.reportFolder, text); });
}

// The job runs on the worker and fills `built`, which the shared pointer keeps alive across the
// threads; the completion then posts back to the user-interface thread, where `use` gets the text.
// A null operation means the worker refused the job, and `use` is never called.
void DiagnosticsPage::buildReport(std::function<void(const std::string& text)> use) {
  auto built = std::make_shared<BuiltReport>();
  const QPointer<DiagnosticsPage> self(this);
  operation_ = context_.worker->startOperation(
      tr("Building the diagnostics report").toStdString(),
      [job = context_.diagnostics.reportJob(), built](app::OperationControl&) { *built = job(); },
      [self, built, use = std::move(use)] {
        // Posted to the application object, not to the page, which may be gone by then. `self` is
        // tested on the thread that destroys the page, so it cannot vanish between the test and
        // its use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, built, use] {
              if (!self) return;
              // The buttons come back before `use` runs, which may print or show a message, and
              // the host MAC list is renewed before the text is used.
              self->setBuilding(false);
              self->context_.diagnostics.takeBuiltReport(*built);
              use(built->text);
            },
            Qt::QueuedConnection);
      });
  if (!operation_) {
    context_.diagnostics.tellBusy();
    return;
  }
  // Even a job that finishes at once cannot overtake this line: its completion is queued and waits
  // until this function has returned to the event loop.
  setBuilding(true);
}

// Flag, label and buttons change together. The click handlers test the flag as well, so a click
// that still arrives during a build does nothing.
void DiagnosticsPage::setBuilding(bool building) {
  building_ = building;
  busy_->setVisible(building);
  for (QPushButton* b : {delete_, save_, print_}) b->setEnabled(!building);
}

// The context is copied into the factory, but its references still point to the original objects.
app::PageFactory diagnosticsPageFactory(DiagnosticsPageContext context) {
  return [context](QWidget* parent) -> app::Page* { return new DiagnosticsPage(context, parent); };
}

}  // namespace corvane::diagnostics
