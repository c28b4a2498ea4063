// SPDX-License-Identifier: GPL-3.0-or-later
#include "qos/qos_page.h"

#include <QComboBox>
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

constexpr int kStartupRefreshMs = 100;
constexpr int kApplyDelayMs = 10;
constexpr int kCreationProgressMax = 1000;
constexpr int kRefreshProgressMax = 20;
constexpr int kMaxIpBoxText = 63;
constexpr int kMaxMacBoxText = 17;
constexpr int kIpColumnCount = 3;
constexpr int kMacColumnCount = 2;
const QString kNoIpAddress = QStringLiteral("0.0.0.0");
const QString kNoMacAddress = QStringLiteral("00:00:00:00:00:00");

QString qs(const std::string& text) { return QString::fromStdString(text); }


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

QosPage::QosPage(app::Session& session, QWidget* parent, QosPageOptions options)
    : app::Page(parent), session_(session), engine_(std::make_unique<QosEngine>(servicesOf(session, options))) {
  engine_->setProgress(this);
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

QosPage::~QosPage() { engine_->setProgress(nullptr); }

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
  if (columnsSized_) return;
  columnsSized_ = true;
  for (QTreeWidget* list : {ipList_, macList_}) {
    const int columns = list == ipList_ ? kIpColumnCount : kMacColumnCount;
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

void QosPage::fillRuleLists() {
  if (engine_->qosAdapterIndex() == 0) return;
  for (RuleKind kind : {RuleKind::Ip, RuleKind::Mac}) {
    QTreeWidget* list = listOf(kind);
    list->clear();
    for (const RuleRow& row : kind == RuleKind::Ip ? engine_->ipRuleRows() : engine_->macRuleRows())
      list->addTopLevelItem(makeRow(row, kind));
    if (QTreeWidgetItem* top = list->topLevelItem(0)) {
      list->setCurrentItem(top);
      top->setSelected(true);
    }
    showSelectedRule(kind);
  }
}

void QosPage::addIpRuleRow(const QString& address, const QString& code) {
  ipList_->insertTopLevelItem(0, makeRow(engine_->ipRuleRow(address.toStdString(), code.toStdString()),
                                         RuleKind::Ip));
}

void QosPage::addMacRuleRow(const QString& address, const QString& code) {
  macList_->insertTopLevelItem(0, makeRow(QosEngine::macRuleRow(address.toStdString(), code.toStdString()),
                                          RuleKind::Mac));
}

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
  {
    BusyCursor busy(session_.ui());
    engine_->refreshQosStations();
    fillRuleLists();
  }
  setPageMode(PageMode::View);
}

void QosPage::onRuleModeClicked(RuleKind kind) {
  if (engine_->ruleMode() == kind) return;
  engine_->setRuleMode(kind);
  setPageMode(PageMode::View);
}

void QosPage::onConfirm() {
  const RuleKind kind = engine_->ruleMode();
  const QString address = addressBoxText(kind);
  const QString code = selectedCode();
  // A malformed address is refused with a message; the edit stays open to be put right.
  if (!engine_->confirmRule(kind, address.toStdString(), code.toStdString())) return;
  if (kind == RuleKind::Ip) {
    BusyCursor busy(session_.ui());  // the new row's address is resolved
    addIpRuleRow(address, code);
  } else {
    addMacRuleRow(address, code);
  }
  setPageMode(PageMode::View);
}

void QosPage::onDelete() {
  const RuleKind kind = engine_->ruleMode();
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
  applyTimer_.start(kApplyDelayMs);
}

void QosPage::onApplyTimer() {
  {
    BusyCursor busy(session_.ui());
    engine_->applyAllRules();
  }
  setPageMode(PageMode::View);
  if (!engine_->applyNote().empty()) statusText_->setText(ui::translatedText(engine_->applyNote()));
}

// The page does not return to the event loop while tools run, so each
// change is painted at once.
void QosPage::stepProgress() {
  progressBar_->setValue(std::min(progressBar_->value() + 1, progressBar_->maximum()));
  progressBar_->repaint();
}

void QosPage::setProgressPosition(int position) {
  progressBar_->setValue(std::min(position, progressBar_->maximum()));
  progressBar_->repaint();
}

void QosPage::setStatusText(const std::string& text) {
  statusText_->setText(ui::translatedMessage(text));
  statusText_->repaint();
}

app::PageFactory qosPageFactory(app::Session& session, QosPageOptions options) {
  return [&session, options](QWidget* parent) -> app::Page* { return new QosPage(session, parent, options); };
}

}  // namespace corvane::qos
