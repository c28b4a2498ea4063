// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/qos_page.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/translation.h"

namespace corvane::qos {

namespace {

// Builds the QoS page's widgets and turns clicks, selections and two one-shot timers into calls on
// the engine, which holds the rules and runs the tools. The startup timer refreshes the stations
// and fills both lists; Confirm and Delete change a rule in the engine and a row in the list;
// Apply saves the rules first and sends them from its timer. During those runs the engine reports
// back through the QosProgress methods. Handlers that change rules, rows or the rule mode call
// setPageMode afterwards, because the state of the controls is worked out from them. A row and its
// rule are tied together by the address text alone.
constexpr int kStartupRefreshMs = 100;
constexpr int kApplyDelayMs = 10;
constexpr int kCreationProgressMax = 1000;
constexpr int kRefreshProgressMax = 20;
// The box's validator is stricter for typed text: four groups of three digits and three dots make
// 15 characters.
constexpr int kMaxIpBoxText = 63;
// Six pairs of digits and five colons: 6 * 2 + 5 = 17.
constexpr int kMaxMacBoxText = 17;
constexpr int kIpColumnCount = 3;
constexpr int kMacColumnCount = 2;
const QString kNoIpAddress = QStringLiteral("0.0.0.0");
const QString kNoMacAddress = QStringLiteral("00:00:00:00:00:00");

QString qs(const std::string& text) { return QString::fromStdString(text); }


// The engine keeps these pointers, so the session must outlive the page. Whether there is a link
// is settled once, here: a session that is not connected gives the engine a null link, and then it
// resolves no addresses.
QosServices servicesOf(app::Session& session, const QosPageOptions& options) {
  QosServices s;
  s.toolkitFolder = session.folders().toolkitFolder;
  s.settingFolder = session.folders().settingFolder;
  s.clock = &session.clock();
  s.link = session.connected() ? &session.link() : nullptr;
  s.deviceLock = &session.deviceLock();
  s.ui = &session.ui();
  s.toolTimeLimit = options.toolTimeLimit;
  return s;
}

// The first entry of hostMacList; the card table is read only when no
// worker holds it, and the label stays empty otherwise.
QString firstHostMac(app::Session& session, const diagnostics::LocalDevicePresent& present) {
  if (!session.connected()) return {};
  // Held until the list has been built, since building it reads through the shared link.
  std::unique_lock lock(session.deviceLock(), std::try_to_lock);
  if (!lock.owns_lock()) return {};
  const auto list = diagnostics::buildHostMacList(session.link(), present);
  return list.empty() ? QString() : qs(list.front());
}

void apply(QWidget* widget, const ControlState& state) {
  widget->setEnabled(state.enabled);
  widget->setVisible(state.shown);
}

QTreeWidgetItem* firstSelectedRow(QTreeWidget* list) {
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

QTreeWidgetItem* makeRow(const RuleRow& row, RuleKind kind) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, qs(row.address));
  if (kind == RuleKind::Ip) {
    item->setText(1, qs(row.mac));
    item->setText(2, ui::translatedText(row.priority));
  } else {
    item->setText(1, ui::translatedText(row.priority));
  }
  return item;
}

}  // namespace

// The engine's progress on the worker, shown by queued calls on the page
// while it exists.
class QosPage::Relay final : public QosProgress {
 public:
  explicit Relay(QosPage* page) : page_(page) {}
  void stepProgress() override {
    post([](QosPage& page) { page.stepProgress(); });
  }
  void setProgressPosition(int position) override {
    post([position](QosPage& page) { page.setProgressPosition(position); });
  }
  void setStatusText(const std::string& text) override {
    post([text](QosPage& page) { page.setStatusText(text); });
  }

 private:
  template <typename F>
  void post(F f) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [page = page_, f = std::move(f)] { if (page) f(*page); },
        Qt::QueuedConnection);
  }
  const QPointer<QosPage> page_;
};

QosPage::QosPage(app::Session& session, QWidget* parent, QosPageOptions options)
    : app::Page(parent), session_(session), relay_(std::make_shared<Relay>(this)),
      engine_(std::make_shared<QosEngine>(servicesOf(session, options))) {
  if (options.worker) {
    worker_ = options.worker;
  } else {
    ownWorker_ = std::make_unique<app::DeviceWorker>();
    worker_ = ownWorker_.get();
  }
  engine_->setProgress(relay_.get());
  buildControls();
  progressBar_->setRange(0, kCreationProgressMax);
  hostMacText_->setText(firstHostMac(session, options.localPresent));
  setupRuleListColumns(ipList_, RuleKind::Ip);
  setupRuleListColumns(macList_, RuleKind::Mac);

  startupTimer_.setSingleShot(true);
  applyTimer_.setSingleShot(true);
  connect(&startupTimer_, &QTimer::timeout, this, &QosPage::onStartupTimer);
  connect(&applyTimer_, &QTimer::timeout, this, &QosPage::onApplyTimer);
  startupTimer_.start(kStartupRefreshMs);
  setPageMode(PageMode::View);
}

// Work still queued or running keeps the engine and the relay; what it
// sends back finds the page gone, so the wait cursor it set is put back here.
QosPage::~QosPage() {
  if (working_) session_.ui().setBusyCursor(false);
}

void QosPage::buildControls() {
  hostMacText_ = new QLabel(QStringLiteral("Static"));
  hostMacText_->setObjectName("hostMacText");
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("Local host MAC address:")));
  top->addWidget(hostMacText_, 1);

  setByIp_ = new QRadioButton(tr("Set by &IP"));
  setByIp_->setToolTip(tr("Give priorities to computers by their IP address"));
  setByIp_->setObjectName("setByIp");
  setByIp_->setChecked(true);
  setByMac_ = new QRadioButton(tr("Set by &MAC"));
  setByMac_->setToolTip(tr("Give priorities to devices by their MAC address"));
  setByMac_->setObjectName("setByMac");
  statusText_ = new QLabel;
  statusText_->setObjectName("statusText");
  auto* modes = new QHBoxLayout;
  modes->addWidget(setByIp_);
  modes->addWidget(setByMac_);
  modes->addStretch(1);
  modes->addWidget(statusText_);

  ipList_ = new QTreeWidget;
  ipList_->setObjectName("ipList");
  ipList_->setAccessibleName(tr("Priorities by IP address"));
  ipList_->setToolTip(tr("The priority of each IP address; select one to change or delete it"));
  macList_ = new QTreeWidget;
  macList_->setObjectName("macList");
  macList_->setAccessibleName(tr("Priorities by MAC address"));
  macList_->setToolTip(tr("The priority of each MAC address; select one to change or delete it"));
  macList_->hide();

  ipLabel_ = new QLabel(tr("IP a&ddress:"));
  ipBox_ = new QLineEdit;
  ipBox_->setObjectName("ipBox");
  ipBox_->setMaxLength(kMaxIpBoxText);
  ipBox_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^(\\d{1,3}(\\.\\d{0,3}){0,3})?$")), ipBox_));
  ipBox_->setToolTip(tr("An IPv4 address such as 192.168.1.20"));
  ipLabel_->setBuddy(ipBox_);
  macLabel_ = new QLabel(tr("MAC a&ddress:"));
  macLabel_->hide();
  macBox_ = new QLineEdit;
  macBox_->setObjectName("macBox");
  macBox_->setMaxLength(kMaxMacBoxText);
  macBox_->setToolTip(tr("A MAC address such as 00:B0:52:00:00:11"));
  macLabel_->setBuddy(macBox_);
  macBox_->hide();
  priorityBox_ = new QComboBox;
  priorityBox_->setObjectName("priorityBox");
  priorityBox_->setEditable(true);
  priorityBox_->setInsertPolicy(QComboBox::NoInsert);
  for (const PriorityCode& p : kPriorityCodes) priorityBox_->addItem(ui::translatedText(p.name), QString(p.code));
  priorityBox_->setCurrentIndex(kDefaultPriorityIndex);
  priorityBox_->setToolTip(tr("The priority the address gets"));

  addModify_ = new QPushButton(tr("&Add/Modify"));
  addModify_->setObjectName("addModifyButton");
  addModify_->setToolTip(tr("Add an address with a priority, or change the selected one"));
  delete_ = new QPushButton(tr("De&lete"));
  delete_->setObjectName("deleteButton");
  delete_->setToolTip(tr("Delete the selected address from the list"));
  confirm_ = new QPushButton(tr("C&onfirm"));
  confirm_->setObjectName("confirmButton");
  confirm_->setToolTip(tr("Keep the address and priority entered"));
  confirm_->hide();
  cancel_ = new QPushButton(tr("Ca&ncel"));
  cancel_->setObjectName("cancelButton");
  cancel_->setToolTip(tr("Leave the list as it was"));
  cancel_->hide();

  auto* setting = new QGroupBox(tr("Priority setting"));
  auto* settingRow = new QHBoxLayout(setting);
  for (QWidget* w : std::initializer_list<QWidget*>{ipLabel_, ipBox_, macLabel_, macBox_})
    settingRow->addWidget(w);
  auto* priorityLabel = new QLabel(tr("P&riority:"));
  priorityLabel->setBuddy(priorityBox_);
  settingRow->addWidget(priorityLabel);
  for (QWidget* w : std::initializer_list<QWidget*>{priorityBox_, addModify_, delete_, confirm_, cancel_})
    settingRow->addWidget(w);

  auto* frame = new QGroupBox;
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addLayout(modes);
  frameLayout->addWidget(ipList_, 1);
  frameLayout->addWidget(macList_, 1);
  frameLayout->addWidget(setting);

  progressBar_ = new QProgressBar;
  progressBar_->setObjectName("progressBar");
  progressBar_->setAccessibleName(tr("Progress of applying the priorities"));
  progressBar_->hide();
  apply_ = new QPushButton(tr("A&pply"));
  apply_->setToolTip(tr("Send the priorities to the powerline devices"));
  apply_->setObjectName("applyButton");
  apply_->setEnabled(false);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(progressBar_, 2);
  bottom->addStretch(1);
  bottom->addWidget(apply_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(frame, 1);
  layout->addLayout(bottom);

  for (QPushButton* b : {addModify_, delete_, confirm_, cancel_, apply_}) b->setAutoDefault(false);
  connect(setByIp_, &QRadioButton::clicked, this, [this] { onRuleModeClicked(RuleKind::Ip); });
  connect(setByMac_, &QRadioButton::clicked, this, [this] { onRuleModeClicked(RuleKind::Mac); });
  connect(addModify_, &QPushButton::clicked, this, [this] { setPageMode(PageMode::Edit); });
  connect(cancel_, &QPushButton::clicked, this, [this] { setPageMode(PageMode::View); });
  connect(confirm_, &QPushButton::clicked, this, &QosPage::onConfirm);
  connect(delete_, &QPushButton::clicked, this, &QosPage::onDelete);
  connect(apply_, &QPushButton::clicked, this, &QosPage::onApply);
  connect(ipList_, &QTreeWidget::itemSelectionChanged, this, [this] { showSelectedRule(RuleKind::Ip); });
  connect(macList_, &QTreeWidget::itemSelectionChanged, this, [this] { showSelectedRule(RuleKind::Mac); });
}

void QosPage::setupRuleListColumns(QTreeWidget* list, RuleKind kind) {
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Dragging a header changes the visual order only. The column numbers used by makeRow and
  // showSelectedRule are logical ones and stay valid.
  list->header()->setSectionsMovable(true);
  if (kind == RuleKind::Ip) {
    list->setHeaderLabels({tr("IP Address"), tr("MAC Address"), tr("Priority")});
  } else {
    list->setHeaderLabels({tr("MAC Address"), tr("Priority")});
  }
}

// Columns share the list's width once it has one: thirds, or halves.
void QosPage::showEvent(QShowEvent* event) {
  app::Page::showEvent(event);
  // Done at the first show only, so widths the user has dragged since then survive a switch to
  // another tab and back.
  if (columnsSized_) return;
  columnsSized_ = true;
  for (QTreeWidget* list : {ipList_, macList_}) {
    const int columns = list == ipList_ ? kIpColumnCount : kMacColumnCount;
    // A hidden list has not been laid out and its own width means nothing, so it borrows that of
    // the IP list, which takes the same place. With 600 pixels the IP columns get 200 each and the
    // MAC columns 300 each.
    const int width = (list->isVisible() ? list->viewport()->width() : ipList_->viewport()->width()) / columns;
    for (int c = 0; c < columns; ++c) list->header()->resizeSection(c, width);
  }
}

QTreeWidget* QosPage::listOf(RuleKind kind) const { return kind == RuleKind::Ip ? ipList_ : macList_; }

QString QosPage::addressBoxText(RuleKind kind) const {
  return (kind == RuleKind::Ip ? ipBox_ : macBox_)->text();
}

// The code of the entry the box's text names; a typed text that names none
// keeps the entry last selected in the drop-down list.
QString QosPage::selectedCode() const {
  // The match is by whole text and case-sensitive, so "high" does not name "High". The last
  // fallback covers a box with no current entry and yields "CAP1".
  int index = priorityBox_->findText(priorityBox_->currentText());
  if (index < 0) index = priorityBox_->currentIndex();
  if (index < 0) index = kDefaultPriorityIndex;
  return priorityBox_->itemData(index).toString();
}

void QosPage::showSelectedRule(RuleKind kind) {
  QTreeWidgetItem* row = firstSelectedRow(listOf(kind));
  QLineEdit* box = kind == RuleKind::Ip ? ipBox_ : macBox_;
  if (!row) {
    box->setText(kind == RuleKind::Ip ? kNoIpAddress : kNoMacAddress);
    return;
  }
  box->setText(row->text(0));
  const QString name = row->text(kind == RuleKind::Ip ? 2 : 1);
  const int index = priorityBox_->findText(name);
  if (index >= 0) priorityBox_->setCurrentIndex(index);
  else priorityBox_->setEditText(name);
}

QosPage::Rows QosPage::rowsOf(QosEngine& engine) {
  Rows rows;
  if (engine.qosAdapterIndex() == 0) return rows;
  rows.ip = engine.ipRuleRows();
  rows.mac = engine.macRuleRows();
  return rows;
}

void QosPage::fillRuleLists(const Rows& rows) {
  if (engine_->qosAdapterIndex() == 0) return;
  for (RuleKind kind : {RuleKind::Ip, RuleKind::Mac}) {
    QTreeWidget* list = listOf(kind);
    list->clear();
    for (const RuleRow& row : kind == RuleKind::Ip ? rows.ip : rows.mac) list->addTopLevelItem(makeRow(row, kind));
    if (QTreeWidgetItem* top = list->topLevelItem(0)) {
      list->setCurrentItem(top);
      top->setSelected(true);
    }
    showSelectedRule(kind);
  }
}

bool QosPage::runOnWorker(const QString& operation, std::function<void(QosEngine&)> work,
                          std::function<void()> done) {
  const QPointer<QosPage> self(this);
  auto task = [engine = engine_, relay = relay_, work = std::move(work)] { work(*engine); };
  auto back = [self, done = std::move(done)] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, done] {
          if (!self) return;
          self->working_ = false;
          done();
        },
        Qt::QueuedConnection);
  };
  if (!operation.isEmpty()) {
    auto started =
        worker_->startOperation(operation.toStdString(), [task](app::OperationControl&) { task(); }, back);
    if (!started) {
      session_.ui().messageBox(link::kDeviceBusyText, kAttentionCaption, MessageIcon::Warning);
      return false;
    }
  } else {
    worker_->post([task, back] {
      task();
      back();
    });
  }
  working_ = true;
  return true;
}
void QosPage::addMacRuleRow(const QString& address, const QString& code) {
  macList_->insertTopLevelItem(0, makeRow(QosEngine::macRuleRow(address.toStdString(), code.toStdString()),
                                          RuleKind::Mac));
}

// The one place that enables, disables, shows or hides controls after construction, apart from the
// progress bar in onStartupTimer. The result depends on the rule mode, the card found, unsaved
// changes and the rows of the current list, so call it after changing these, not before.
void QosPage::setPageMode(PageMode mode) {
  mode_ = mode;
  const RuleKind kind = engine_->ruleMode();
  const PageControls c = pageControls(
      mode, {kind, engine_->qosAdapterIndex() != 0, engine_->rulesChanged(), listOf(kind)->topLevelItemCount() > 0});
  apply(setByIp_, c.setByIp);
  apply(setByMac_, c.setByMac);
  apply(ipList_, c.ipList);
  apply(macList_, c.macList);
  apply(ipLabel_, c.ipLabel);
  apply(ipBox_, c.ipBox);
  apply(macLabel_, c.macLabel);
  apply(macBox_, c.macBox);
  apply(priorityBox_, c.priorityBox);
  apply(addModify_, c.addModify);
  apply(delete_, c.deleteRule);
  apply(confirm_, c.confirm);
  apply(cancel_, c.cancel);
  apply(apply_, c.apply);
  apply(progressBar_, c.progressBar);
  if (c.clearStatus) statusText_->clear();
}

void QosPage::onStartupTimer() {
  progressBar_->setRange(0, kRefreshProgressMax);
  progressBar_->setValue(0);
  progressBar_->show();
  setPageMode(PageMode::Busy);
  session_.ui().setBusyCursor(true);
  auto rows = std::make_shared<Rows>();
  runOnWorker(
      {},
      [rows](QosEngine& engine) {
        engine.refreshQosStations();
        *rows = rowsOf(engine);
      },
      [this, rows] {
        session_.ui().setBusyCursor(false);
        fillRuleLists(*rows);
        setPageMode(PageMode::View);
      });
}

void QosPage::onRuleModeClicked(RuleKind kind) {
  if (engine_->ruleMode() == kind) return;
  engine_->setRuleMode(kind);
  setPageMode(PageMode::View);
}

void QosPage::onConfirm() {
  if (working_) return;
  const RuleKind kind = engine_->ruleMode();
  const QString address = addressBoxText(kind);
  const QString code = selectedCode();
  // A malformed address is refused with a message; the edit stays open to be put right.
  if (!engine_->confirmRule(kind, address.toStdString(), code.toStdString())) return;
  if (kind == RuleKind::Mac) {
    addMacRuleRow(address, code);
    setPageMode(PageMode::View);
    return;
  }
  // The new row's address is resolved on the worker.
  setPageMode(PageMode::Busy);
  session_.ui().setBusyCursor(true);
  auto row = std::make_shared<RuleRow>();
  runOnWorker(
      {},
      [row, address = address.toStdString(), code = code.toStdString()](QosEngine& engine) {
        *row = engine.ipRuleRow(address, code);
      },
      [this, row] {
        session_.ui().setBusyCursor(false);
        ipList_->insertTopLevelItem(0, makeRow(*row, RuleKind::Ip));
        setPageMode(PageMode::View);
      });
}

void QosPage::onDelete() {
  const RuleKind kind = engine_->ruleMode();
  // Read before the row is deleted: the deletion changes the selection, and showSelectedRule may
  // then put another address in the box. With no row selected, the delete below acts on a null
  // pointer and does nothing.
  const QString key = addressBoxText(kind);
  delete firstSelectedRow(listOf(kind));
  engine_->deleteRule(kind, key.toStdString());
  setPageMode(PageMode::View);
  showSelectedRule(kind);
}

void QosPage::onApply() {
  const int end = engine_->startApply();
  setPageMode(PageMode::Busy);
  progressBar_->setRange(0, end);
  progressBar_->setValue(0);
  // The tools are started from a timer, not from here, so that the event loop can first paint the
  // busy state and the empty progress bar.
  applyTimer_.start(kApplyDelayMs);
}

void QosPage::onApplyTimer() {
  session_.ui().setBusyCursor(true);
  const bool started = runOnWorker(
      tr("Applying the priorities"), [](QosEngine& engine) { engine.applyAllRules(); },
      [this] {
        session_.ui().setBusyCursor(false);
        setPageMode(PageMode::View);
        if (!engine_->applyNote().empty()) statusText_->setText(ui::translatedText(engine_->applyNote()));
      });
  if (started) return;
  session_.ui().setBusyCursor(false);
  setPageMode(PageMode::View);
}

// The relay's queued calls, while the worker runs the tools.
void QosPage::stepProgress() {
  progressBar_->setValue(std::min(progressBar_->value() + 1, progressBar_->maximum()));
}

void QosPage::setProgressPosition(int position) { progressBar_->setValue(std::min(position, progressBar_->maximum())); }

void QosPage::setStatusText(const std::string& text) { statusText_->setText(ui::translatedMessage(text)); }

// The factory keeps its own copy of the options but only a reference to the session, which must
// outlive the factory and the pages it makes.
app::PageFactory qosPageFactory(app::Session& session, QosPageOptions options) {
  return [&session, options](QWidget* parent) -> app::Page* { return new QosPage(session, parent, options); };
}

}  // namespace corvane::qos
