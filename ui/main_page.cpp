// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_page.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QMetaObject>
#include <QPointer>
#include <ctime>
#include <mutex>

#include "discovery/record_new_devices.h"
#include "link/device_lock.h"
#include "ui/bitmap.h"
#include "ui/operation_runner.h"
#include "ui/status_line.h"
#include "ui/translation.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::ui {

namespace {

constexpr int kLocalListRows = 2;  // rows the local list shows without scrolling
constexpr int kSpacing = 8;

// A name cut to the record's length, never in the middle of a UTF-8 character.
std::string cutName(const QString& text) {
  std::string name = text.toStdString();
  if (name.size() <= discovery::kRecordNameLength) return name;
  // The limit counts bytes, and name[end] is the first byte to be dropped. If it is a continuation
  // byte (10xxxxxx), the cut would split a character, so end steps back to that character's first
  // byte and the whole character goes. A two-byte character that starts one byte before the limit
  // therefore makes the name one byte shorter than the limit.
  std::size_t end = discovery::kRecordNameLength;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// One of the maker's pictures in its own place in the layout, drawn anew on
// every paint; a missing file leaves the place empty.
class Picture final : public QWidget {
 public:
  Picture(QString path, QWidget* parent) : QWidget(parent), path_(std::move(path)) {
    // Loaded here only for its size, which fixes the widget's size in the layout; painting goes
    // back to the path.
    const QImage image = loadBitmap(path_);
    size_ = image.isNull() ? QSize(0, 0) : image.size();
    setFixedSize(size_);
  }
  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent*) override { drawBitmap(path_, this, 0, 0); }

 private:
  QString path_;
  QSize size_;
};

}  // namespace


// Hands the worker's results to the page on the interface thread, for as
// long as the page lives: a result queued for a page that went is dropped
// with the page.
class PageMailbox {
 public:
  explicit PageMailbox(MainPage* page) : page_(page) {}
  void detach() {
    std::lock_guard hold(mutex_);
    page_ = nullptr;
  }
  template <typename F>
  void deliver(F&& f) {
    std::lock_guard hold(mutex_);
    if (!page_) return;
    QMetaObject::invokeMethod(page_, [page = page_, f = std::forward<F>(f)] { f(*page); }, Qt::QueuedConnection);
  }

 private:
  std::mutex mutex_;  // guards page_
  MainPage* page_;
};

MainPage::MainPage(MainPageContext context, QWidget* parent)
    : Page(parent), context_(std::move(context)), core_(context_.core) {
  createPage();
}

MainPage::~MainPage() {
  // The worker's results stop coming here; its work on the page's behalf ends with its next task.
  mailbox_->detach();
  core_.worker.removeStateObserver(stateObserver_);
  core_.worker.post([work = work_, &lock = core_.session.deviceLock()] {
    std::lock_guard hold(lock);
    work->detach();
  });
  core_.shared.autoScanChanged = nullptr;
  core_.shared.deleteRecord = nullptr;
  core_.shared.resultChanged = nullptr;
}

// ---- creation ----

void MainPage::createPage() {
  const std::string vendorProblem = core_.stack.loadVendorTable();
  if (!vendorProblem.empty())
    core_.session.ui().messageBox(vendorProblem, kCaptionAttention, MessageIcon::Warning);
  quality_.setupQualityLabels(core_.session.preferences().qualityStyle);
  buildControls();
  // Until the worker's first snapshot: no device, nothing known.
  latest_ = std::make_shared<discovery::ScanSnapshot>(core_.database.path(), core_.session.ui());
  showConnectionStatus();
  showScanStatus();

  mailbox_ = std::make_shared<PageMailbox>(this);
  MainPageOutbox outbox;
  outbox.show = [mailbox = mailbox_](std::shared_ptr<const discovery::ScanSnapshot> snapshot) {
    mailbox->deliver([snapshot = std::move(snapshot)](MainPage& page) { page.showSnapshot(snapshot); });
  };
  outbox.renamed = [mailbox = mailbox_](const RenameOutcome& outcome) {
    mailbox->deliver([outcome](MainPage& page) { page.showRenameOutcome(outcome); });
  };
  work_ = std::make_shared<MainPageWork>(core_, context_.now, std::move(outbox));
  stateObserver_ = core_.worker.addStateObserver([mailbox = mailbox_](const app::WorkerState& state) {
    mailbox->deliver([state](MainPage& page) { page.showWorkerState(state); });
  });

  // The About page switched it: the status names the new state at once.
  core_.shared.autoScanChanged = [this] { showScanStatus(); };
  core_.shared.deleteRecord = [this](int index) { deleteRecord(index); };
  core_.shared.resultChanged = [this] { showScanStatus(); };

  // Loading the database and the first scan are the worker's.
  const store::ColumnLayout created = remoteList_->captureColumnLayout(store::ColumnLayout{});
  // The Diagnostics page's lists follow with the first snapshot.
  command([created, autoScan = autoScanPreference()](MainPageWork& work) { work.start(created, autoScan); });
}

void MainPage::buildControls() {
  const store::Preferences& preferences = core_.session.preferences();
  localList_ = new LocalDeviceList(preferences, this);
  remoteList_ = new RemoteDeviceList(
      RemoteListContext{core_.vendors, preferences, quality_, context_.pictureFolder, context_.now}, this);

  connectionStatus_ = new QLabel(this);
  connect_ = new QPushButton(tr("C&onnect"), this);
  connect_->setToolTip(tr("Work with the network of the adapter selected in the list above"));
  upgrade_ = new QPushButton(tr("&Upgrade Firmware..."), this);
  upgrade_->setToolTip(tr("Load new firmware into the adapter cabled to this computer"));
  upgrade_->setEnabled(false);
  upgrade_->setVisible(false);  // until an adapter of a family that can be upgraded is found
  deviceCount_ = new QLabel(this);
  statusLine_ = new StatusLine(this);
  rename_ = new QPushButton(tr("&Rename"), this);
  rename_->setToolTip(tr("Give the selected device a name of up to %1 characters (F2)")
                          .arg(discovery::kRecordNameLength));
  password_ = new QPushButton(tr("Enter &Password..."), this);
  password_->setToolTip(tr("Enter the device password printed on the selected device"));
  add_ = new QPushButton(tr("&Add..."), this);
  add_->setToolTip(tr("Add another device to your network by its device password"));
  scan_ = new QPushButton(tr("&Scan"), this);
  scan_->setToolTip(tr("Look for adapters and devices now (F5)"));
  scan_->setDefault(true);

  auto* localCaption = new QLabel(tr("&Local devices on your computer:"), this);
  localCaption->setBuddy(localList_);
  localList_->setAccessibleName(tr("Local devices"));
  localList_->setToolTip(tr("The powerline adapters cabled to this computer's network cards"));
  remoteList_->setAccessibleName(tr("Powerline devices"));
  remoteList_->setToolTip(tr("The devices on the network of the selected adapter; "
                             "click a selected name or press F2 to rename it"));

  const int rowHeight = std::max(localList_->iconSize().height(), fontMetrics().height()) + 6;
  localList_->setFixedHeight(localList_->header()->sizeHint().height() + kLocalListRows * rowHeight + 4);

  auto* localSide = new QVBoxLayout;
  localSide->addWidget(connectionStatus_);
  localSide->addWidget(connect_, 0, Qt::AlignLeft);
  localSide->addWidget(upgrade_, 0, Qt::AlignLeft);
  localSide->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(localList_, 1);
  top->addSpacing(kSpacing);
  top->addLayout(localSide);
  top->addWidget(new Picture(context_.pictureFolder + '/' + kMainCertFile, this), 0, Qt::AlignTop);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new Picture(context_.pictureFolder + '/' + kSmallLogoFile, this), 0,
                     Qt::AlignVCenter);
  buttons->addStretch();
  // The row's buttons share one width, the widest one's with some air.
  int buttonWidth = 0;
  for (QPushButton* button : {rename_, password_, add_, scan_})
    buttonWidth = std::max(buttonWidth, button->sizeHint().width() + kSpacing);
  for (QPushButton* button : {rename_, password_, add_, scan_}) {
    button->setMinimumWidth(buttonWidth);
    buttons->addWidget(button);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(localCaption);
  layout->addLayout(top);
  layout->addSpacing(kSpacing / 2);
  layout->addWidget(deviceCount_);
  layout->addWidget(remoteList_, 1);
  layout->addLayout(buttons);
  layout->addWidget(statusLine_);

  setTabOrder(localList_, connect_);
  setTabOrder(connect_, upgrade_);
  setTabOrder(upgrade_, remoteList_);
  setTabOrder(remoteList_, rename_);
  setTabOrder(rename_, password_);
  setTabOrder(password_, add_);
  setTabOrder(add_, scan_);

  // F5 scans from anywhere on the page; F2 renames the selected device also
  // when the list does not have the focus.
  auto* scanKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  scanKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(scanKey, &QShortcut::activated, scan_, &QPushButton::animateClick);
  auto* renameKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
  renameKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(renameKey, &QShortcut::activated, this, &MainPage::renameClicked);

  connect(connect_, &QPushButton::clicked, this, &MainPage::connectClicked);
  connect(scan_, &QPushButton::clicked, this, &MainPage::scanClicked);
  connect(rename_, &QPushButton::clicked, this, &MainPage::renameClicked);
  connect(upgrade_, &QPushButton::clicked, this, &MainPage::upgradeClicked);
  connect(password_, &QPushButton::clicked, this, [this] {
    if (context_.hooks.openPasswordDialog) context_.hooks.openPasswordDialog(*this);
  });
  connect(add_, &QPushButton::clicked, this, [this] {
    if (context_.hooks.openAddDeviceDialog) context_.hooks.openAddDeviceDialog(*this);
  });
  connect(localList_->header(), &QHeaderView::sectionClicked, this, &MainPage::columnClicked);
  connect(remoteList_, &RemoteDeviceList::columnClicked, this, &MainPage::columnClicked);
  connect(remoteList_->header(), &QHeaderView::sectionMoved, this, &MainPage::columnLayoutChanged);
  connect(remoteList_->header(), &QHeaderView::sectionResized, this, &MainPage::columnLayoutChanged);
  connect(remoteList_, &RemoteDeviceList::labelEditBegan, this, &MainPage::labelEditBegan);
  connect(remoteList_, &RemoteDeviceList::labelEditEnded, this, &MainPage::labelEditEnded);
  connect(remoteList_, &QTreeWidget::itemSelectionChanged, this, &MainPage::remoteSelectionChanged);
  if (context_.hooks.openLinkQuality) {
    auto* linkQuality = new QAction(tr("&Link Quality..."), remoteList_);
    linkQuality->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    linkQuality->setShortcutContext(Qt::WidgetShortcut);
    linkQuality->setEnabled(false);
    remoteList_->addAction(linkQuality);
    remoteList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(remoteList_, &QTreeWidget::itemSelectionChanged, linkQuality,
            [this, linkQuality] { linkQuality->setEnabled(remoteList_->firstSelectedRow() >= 0); });
    connect(linkQuality, &QAction::triggered, this, [this] {
      std::string mac;
      if (remoteList_->selectedRowMacText(mac) == 0) return;
      if (const std::optional<Mac> station = parseMac(mac)) context_.hooks.openLinkQuality(*station);
    });
  }
}


// ---- what the worker sends back ----

void MainPage::showSnapshot(std::shared_ptr<const discovery::ScanSnapshot> snapshot) {
  latest_ = std::move(snapshot);
  const discovery::ScanSnapshot& s = *latest_;
  // Changes the snapshot already holds are no longer pending.
  std::erase_if(pendingNames_, [&](const auto& entry) { return entry.second.command <= s.commandsDone; });
  std::erase_if(pendingDeletes_, [&](const auto& entry) { return entry.second <= s.commandsDone; });
  selectedLocalRow_ = s.selectedLocalRow;
  fillLocalList();
  if (s.layoutLoads != shownLayoutLoads_) {
    shownLayoutLoads_ = s.layoutLoads;
    remoteList_->applyColumnLayout(s.records.columnLayout());
  }
  if (s.networkChanges != shownNetworkChanges_) {
    shownNetworkChanges_ = s.networkChanges;
    remoteList_->clearRemoteList();
  }
  upgrade_->setEnabled(s.upgradeEnabled);
  showConnectionStatus();
  showScanStatus();
  if (currentLocal().present) refreshRemoteList();
  fillDiagnosticsSoon();
}

void MainPage::showWorkerState(const app::WorkerState& state) {
  workerState_ = state;
  showScanStatus();
}

void MainPage::showRenameOutcome(const RenameOutcome& outcome) {
  const Mac mac = parseMac(outcome.macText).value_or(kZeroMac);
  const auto pending = pendingNames_.find(mac);
  if (!outcome.renamed) {
    // Refused: the row shows what it showed before.
    if (pending != pendingNames_.end()) {
      const int row = remoteList_->findRowByMac(mac);
      if (row >= 0) remoteList_->setRowName(row, pending->second.before);
      pendingNames_.erase(pending);
    }
    if (!outcome.refusal.empty()) {
      core_.session.ui().messageBox(outcome.refusal, kCaptionAttention, MessageIcon::Warning);
      core_.shared.tellResult(outcome.refusal);
    }
    return;
  }
  renameIndex_ = outcome.recordIndex;
  core_.shared.tellResult(tr("%1 renamed to \"%2\"")
                              .arg(QString::fromStdString(outcome.macText), QString::fromStdString(outcome.name))
                              .toStdString());
}

void MainPage::showBusy() {
  link::refuseBusy(core_.session.ui());
}

// ---- drawing ----

void MainPage::fillLocalList() {
  std::vector<LocalDeviceList::Row> rows;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = latest_->local[static_cast<std::size_t>(card)];
    if (local.present) rows.push_back({std::string(latest_->deviceTypeName(card)), local.deviceMac});
  }
  const bool same = rows.size() == shownLocalRows_.size() &&
                    std::equal(rows.begin(), rows.end(), shownLocalRows_.begin(), [](const auto& a, const auto& b) {
                      return a.typeName == b.typeName && a.mac == b.mac;
                    });
  if (same) return;
  shownLocalRows_ = rows;
  localList_->fillLocalList(rows, selectedLocalRow_);
}

void MainPage::showConnectionStatus() {
  // Two devices answering as the adapter is no missing adapter: the status line names both.
  const bool contested = latest_->contestedShown().first != kZeroMac;
  connectionStatus_->setText(
      currentLocal().present
          ? tr("Connected to %1").arg(translatedText(latest_->deviceTypeName(latest_->currentCard)))
          : contested ? tr("Two devices claim to be the adapter")
                      : tr("HomePlug adapter NOT DETECTED"));
  showUpgradeButton();
}

void MainPage::showUpgradeButton() {
  const std::int32_t type = currentLocal().deviceType;
  upgrade_->setVisible(currentLocal().present &&
                       (type == discovery::kTypeAv || type == discovery::kTypeTurbo));
}

QLabel* MainPage::networkType() const { return statusLine_->network(); }
QLabel* MainPage::scanStatus() const { return statusLine_->scanState(); }

StatusFacts MainPage::statusFacts() const {
  const discovery::ScanSnapshot& s = *latest_;
  StatusFacts facts;
  const int card = s.currentCard;
  const auto at = static_cast<std::size_t>(card);
  facts.cardsListed = s.adapterCount > 0;
  facts.notPermitted = s.captureNotPermitted;
  facts.permissionFix = translatedMessage(link::permissionFixLine(core_.session.permissionAdvice()));
  facts.localPresent = currentLocal().present != 0;
  facts.networkName = QString::fromStdString(std::string(discovery::fixedText(currentNetwork().networkName)));
  facts.publicNetwork = s.publicNetwork;
  facts.interfaceName = QString::fromStdString(s.deviceNames[at]);
  facts.interfaceDescription = QString::fromStdString(s.descriptions[at]);
  facts.adapterType = translatedText(s.deviceTypeName(card));
  facts.adapterMac = QString::fromStdString(formatMac(currentLocal().deviceMac));
  facts.adapterChip = QString::fromStdString(s.chips[at]);
  facts.autoScan = autoScanPreference();
  facts.lastResult = translatedMessage(core_.shared.lastResult);
  if (workerState_.operationRunning) {
    const QString name = translatedText(workerState_.operationName);
    facts.operation = workerState_.step.empty() ? tr("%1...").arg(name)
                                                : tr("%1: %2").arg(name, translatedMessage(workerState_.step));
  }
  const auto [first, second] = s.contestedShown();
  if (second != kZeroMac) {
    facts.contestedFirst = QString::fromStdString(formatMac(first));
    facts.contestedSecond = QString::fromStdString(formatMac(second));
  }
  return facts;
}

void MainPage::showScanStatus() {
  statusLine_->show(statusFacts());
  const int count = currentNetwork().presentCount;
  deviceCount_->setText(count == 1 ? tr("1 Powerline Device detected:")
                                   : tr("%1 Powerline Devices detected:").arg(count));
}

void MainPage::refreshRemoteList() {
  const discovery::ScanSnapshot& s = *latest_;
  // A name being stored is shown, whatever an older snapshot's record says.
  const store::DeviceDatabase* records = &s.records;
  patchedRecords_.reset();
  if (!pendingNames_.empty()) {
    patchedRecords_ = std::make_shared<store::DeviceDatabase>(s.records);
    for (const auto& [mac, pending] : pendingNames_)
      if (store::DeviceRecord* record = patchedRecords_->recordAt(patchedRecords_->findRecordByMac(mac)))
        discovery::setFixedText(record->recordName, pending.name.toStdString());
    records = patchedRecords_.get();
  }
  if (pendingDeletes_.empty()) {
    remoteList_->refreshRemoteList(s.currentNetwork(), s.currentLocal().deviceMac, *records);
  } else {
    // A device being deleted stays out of the list, whatever an older snapshot holds.
    auto card = std::make_shared<discovery::CardNetwork>(s.currentNetwork());
    for (auto& device : card->remotes)
      if (pendingDeletes_.count(device.mac)) device = discovery::RemoteDevice{};
    remoteList_->refreshRemoteList(*card, s.currentLocal().deviceMac, *records);
  }
  // A device listed without a record has no record to show the name by.
  for (const auto& [mac, pending] : pendingNames_) {
    const int row = remoteList_->findRowByMac(mac);
    if (row >= 0) remoteList_->setRowName(row, pending.name);
  }
}

void MainPage::fillDiagnosticsSoon() {
  if (!context_.hooks.fillDiagnosticsLists || diagnosticsQueued_) return;
  diagnosticsQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    diagnosticsQueued_ = false;
    context_.hooks.fillDiagnosticsLists();
  });
}

// ---- posting to the worker ----

std::uint64_t MainPage::command(std::function<void(MainPageWork&)> work) {
  const std::uint64_t number = ++commandsPosted_;
  core_.worker.post([page = work_, &lock = core_.session.deviceLock(), work = std::move(work)] {
    std::lock_guard hold(lock);
    page->commandStarted();
    work(*page);
  });
  return number;
}

bool MainPage::scanOperation(std::function<void(MainPageWork&)> work) {
  ++commandsPosted_;
  auto started = startUserOperation(
      core_.worker, core_.session.ui(),
      kScanOperationName,
      [page = work_, mailbox = mailbox_, &lock = core_.session.deviceLock(), work = std::move(work)](
          app::OperationControl&) {
        // Another thread holds the devices (an operation of another page): refused like a second operation.
        std::unique_lock hold(lock, std::try_to_lock);
        page->commandStarted();
        if (!hold.owns_lock()) {
          mailbox->deliver([](MainPage& shown) { shown.showBusy(); });
          return;
        }
        work(*page);
      });
  if (started) return true;
  --commandsPosted_;
  return false;
}

// ---- operations ----

void MainPage::rescanNow() {
  command([autoScan = autoScanPreference()](MainPageWork& work) { work.rescanNow(autoScan); });
}

void MainPage::networkChangeRefresh() {
  command([](MainPageWork& work) { work.networkChange(); });
}

void MainPage::refreshDeviceViews(int) {
  command([](MainPageWork& work) { work.refresh(0); });
}

void MainPage::saveDatabase() {
  command([](MainPageWork& work) { work.save(); });
}

void MainPage::deleteRecord(int index) {
  const store::DeviceDatabase& records = latest_->records;
  if (index < 1 || index > records.recordCount()) return;
  const Mac mac = records.record(index - 1).recordMac;
  // The row goes at once; the record and the slot go on the worker.
  remoteList_->removeRowByMac(mac);
  pendingDeletes_[mac] = command([mac](MainPageWork& work) { work.deleteRecordOf(mac); });
}

// ---- notifications ----

void MainPage::onActivated() {
  shown_ = true;
  command([autoScan = autoScanPreference()](MainPageWork& work) { work.activate(autoScan); });
}

void MainPage::onDeactivated() {
  shown_ = false;
  saveDatabase();
}

void MainPage::onWindowClosing() {
  // Leaving the page has already saved the database, so closing the window saves only when this
  // page is the one on show.
  if (shown_) saveDatabase();
}

void MainPage::columnClicked(int column) {
  command([column](MainPageWork& work) { work.sortBy(column); });
}

// The columns were dragged or resized: the worker keeps the layout for the next save.
void MainPage::columnLayoutChanged() {
  if (layoutQueued_) return;
  layoutQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    layoutQueued_ = false;
    const store::ColumnLayout layout = remoteList_->captureColumnLayout(latest_->records.columnLayout());
    command([layout](MainPageWork& work) { work.setColumnLayout(layout); });
  });
}

void MainPage::remoteSelectionChanged() {
  const int row = remoteList_->firstSelectedRow();
  // A cleared selection gives -1 and is ignored, so the last selected row stays available to
  // renameClicked.
  if (row >= 0 && row != selectedRemoteRow_) selectedRemoteRow_ = row;
}

// ---- commands ----

void MainPage::connectClicked() {
  const int row = std::max(localList_->firstSelectedRow(), 0);
  scanOperation([row, autoScan = autoScanPreference()](MainPageWork& work) { work.connectRow(row, autoScan); });
}

void MainPage::scanClicked() {
  upgrade_->setEnabled(false);
  scanOperation([autoScan = autoScanPreference()](MainPageWork& work) { work.scan(autoScan); });
}

void MainPage::renameClicked() {
  // The selected row, which sorting may have moved since it was stored.
  const int selected = remoteList_->firstSelectedRow();
  remoteList_->startRename(selected >= 0 ? selected : selectedRemoteRow_);
}

void MainPage::labelEditBegan(int row) {
  savedScanState_ = core_.session.autoScan().setAutoScan(false);
  renameIndex_ = latest_->records.findRecordByMacText(remoteList_->macTextOfRow(row).toStdString());
}

void MainPage::labelEditEnded(int row, bool cancelled, const QString& text) {
  // Restored before the rename is handled, so a cancelled edit or a refused name cannot leave
  // scanning switched off.
  core_.session.autoScan().setAutoScan(savedScanState_);
  if (!cancelled) applyRename(row, text);
}

void MainPage::applyRename(int row, const QString& text) {
  QTreeWidgetItem* item = remoteList_->topLevelItem(row);
  if (!item) return;
  const QString before = item->text(remoteList_->sectionOfColumn(kNameColumn));
  if (before == text) return;
  // The name as it would be stored: a cut name must not repeat another one either.
  const std::string name = cutName(text);
  if (name.empty()) {
    core_.session.ui().messageBox(tr("Please enter a name for the device.").toStdString(),
                                  kCaptionAttention, MessageIcon::Warning);
    return;
  }
  // Shown at once; the worker checks the name against the records as they are then.
  const std::string macText = remoteList_->macTextOfRow(row).toStdString();
  const Mac mac = parseMac(macText).value_or(kZeroMac);
  const QString shown = QString::fromStdString(name);
  remoteList_->setRowName(row, shown);
  const std::uint64_t number = command([macText, name](MainPageWork& work) { work.rename(macText, name); });
  const auto earlier = pendingNames_.find(mac);
  pendingNames_[mac] = PendingName{shown, earlier != pendingNames_.end() ? earlier->second.before : before, number};
}

void MainPage::upgradeClicked() {
  const auto& hooks = context_.hooks;
  if (latest_->currentIsTurbo) {
    if (hooks.openTurboUpgradeDialog) hooks.openTurboUpgradeDialog(*this);
  } else if (latest_->currentIsAv) {
    // Refused before the firmware type is read: the busy box is then the only box.
    if (core_.worker.operationRunning()) return showBusy();
    if (!link::tryStartUserCommand(core_.session.deviceLock(), core_.session.ui()).owns_lock()) return;
    if (hooks.readAvConfigBlock && !hooks.readAvConfigBlock())
      core_.session.ui().messageBox(upgrade::kTextNoFirmwareType, kCaptionInformation,
                                    MessageIcon::Information);
    if (hooks.openAvUpgradeDialog) hooks.openAvUpgradeDialog(*this);
  } else {
    core_.session.ui().messageBox(upgrade::kTextNoCapability, upgrade::kCaptionStop, MessageIcon::Information);
  }
}

void MainPage::upgradeFinished(upgrade::UpgradeOutcome outcome) {
  // The address is taken before the rescan at the end, which runs after every outcome so that the
  // lists show how the adapter answers now.
  const QString device = QString::fromStdString(formatMac(currentLocal().deviceMac));
  switch (outcome) {
    case upgrade::UpgradeOutcome::Succeeded:
      core_.shared.tellResult(tr("Firmware of %1 upgraded").arg(device).toStdString());
      break;
    case upgrade::UpgradeOutcome::Failed:
      core_.shared.tellResult(tr("Firmware upgrade of %1 failed").arg(device).toStdString());
      break;
    case upgrade::UpgradeOutcome::Stopped:
      core_.shared.tellResult(tr("Firmware upgrade of %1 stopped").arg(device).toStdString());
      break;
  }
  rescanNow();
}

void MainPage::paintEvent(QPaintEvent* event) {
  Page::paintEvent(event);
  // Not from inside the paint: the rebuild touches another page's widgets.
  fillDiagnosticsSoon();
}

bool MainPage::autoScanPreference() const { return core_.shared.autoScan != 0; }

}  // namespace corvane::ui
