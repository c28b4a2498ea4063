// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>
#include <mutex>

#include "discovery/network_identification.h"
#include "discovery/record_new_devices.h"
#include "link/device_lock.h"
#include "security/device_password.h"
#include "security/keys.h"
#include "ui/bitmap.h"
#include "ui/device_records.h"
#include "ui/status_line.h"
#include "ui/translation.h"
#include "upgrade/upgrade_texts.h"

namespace corvane::ui {

namespace {

constexpr int kScanningBelowPhase = 3;

constexpr int kLocalListRows = 2;  // rows the local list shows without scrolling
constexpr int kSpacing = 8;

// A name cut to the record's length, never in the middle of a UTF-8 character.
std::string cutName(const QString& text) {
  std::string name = text.toStdString();
  if (name.size() <= discovery::kRecordNameLength) return name;
  std::size_t end = discovery::kRecordNameLength;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// One of the maker's pictures in its own place in the layout, drawn anew on
// every paint; a missing file leaves the place empty.
class Picture final : public QWidget {
 public:
  Picture(QString path, QWidget* parent) : QWidget(parent), path_(std::move(path)) {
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

MainPage::MainPage(MainPageContext context, QWidget* parent)
    : Page(parent), context_(std::move(context)), core_(context_.core) {
  if (!context_.now) context_.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  createPage();
}

MainPage::~MainPage() {
  auto& services = core_.discovery.services;
  services.refreshDeviceViews = nullptr;
  services.networkChangeRefresh = nullptr;
  services.enableUpgradeButton = nullptr;
  core_.database.remoteList = {};
  core_.shared.autoScanChanged = nullptr;
  core_.shared.deleteRecord = nullptr;
  core_.shared.resultChanged = nullptr;
}

// ---- creation ----

void MainPage::createPage() {
  const auto& folders = core_.session.folders();
  std::string vendorProblem;
  core_.vendors.loadVendorTable(folders.workingFolder + "/" + store::kVendorTableFileName, &vendorProblem);
  if (!vendorProblem.empty())
    core_.session.ui().messageBox(vendorProblem, tr("Attention!").toStdString(), MessageIcon::Warning);
  quality_.setupQualityLabels(core_.session.preferences().qualityStyle);
  buildControls();
  wireDiscovery();
  withDeviceLock([this] {
    loadDatabase();
    restartScanning();
  });
  core_.session.autoScan().setAutoScan(autoScanPreference());
  if (!autoScanPreference()) rescanNow();
  selectCardFromList();
  refreshDeviceViews(kCreationRefreshPhase);
  if (context_.hooks.fillDiagnosticsLists) context_.hooks.fillDiagnosticsLists();
}

void MainPage::buildControls() {
  const store::Preferences& preferences = core_.session.preferences();
  localList_ = new LocalDeviceList(preferences, this);
  remoteList_ = new RemoteDeviceList(
      RemoteListContext{core_.database, core_.vendors, preferences, quality_, context_.pictureFolder,
                        context_.now},
      this);
  // The layout as created is what a fresh database keeps.
  core_.database.setColumnLayout(remoteList_->captureColumnLayout(core_.database.columnLayout()));
  core_.database.remoteList.applyColumnLayout = [this](const store::ColumnLayout& layout) {
    remoteList_->applyColumnLayout(layout);
  };
  core_.database.remoteList.captureColumnLayout = [this]() -> std::optional<store::ColumnLayout> {
    return remoteList_->captureColumnLayout(core_.database.columnLayout());
  };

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
  connect(localList_->header(), &QHeaderView::sectionClicked, this,
          [this](int section) { columnClicked(section, false); });
  connect(remoteList_, &RemoteDeviceList::columnClicked, this,
          [this](int column) { columnClicked(column, true); });
  connect(remoteList_, &RemoteDeviceList::labelEditBegan, this, &MainPage::labelEditBegan);
  connect(remoteList_, &RemoteDeviceList::labelEditEnded, this, &MainPage::labelEditEnded);
  connect(remoteList_, &QTreeWidget::itemSelectionChanged, this, &MainPage::remoteSelectionChanged);
}

void MainPage::wireDiscovery() {
  auto& services = core_.discovery.services;
  services.refreshDeviceViews = [this](int phase) { refreshDeviceViews(phase); };
  services.networkChangeRefresh = [this] { networkChangeRefresh(); };
  services.enableUpgradeButton = [this](bool enabled) { upgrade_->setEnabled(enabled); };
  // The About page switched it: the status names the new state at once.
  core_.shared.autoScanChanged = [this] { showScanStatus(std::max(lastPhase_, kScanningBelowPhase)); };
  core_.shared.deleteRecord = [this](int index) { deleteRecord(index); };
  core_.shared.resultChanged = [this] { showScanStatus(std::max(lastPhase_, kScanningBelowPhase)); };
}

void MainPage::loadDatabase() {
  core_.database.loadDatabase(core_.discovery.currentCardRef(), core_.discovery.cards());
}

// ---- operations ----

void MainPage::rescanNow() {
  withDeviceLock([this] {
    core_.session.autoScan().raiseForceScan();
    restartScanning();
    fillLocalList();
    networkChangeRefresh();
  });
}

bool MainPage::restartScanning() {
  // The page fills its lists from the timer's refreshes, phase by phase.
  core_.discovery.settings.firstListAtOnce = false;
  networkChangeRefresh();
  const auto period = static_cast<std::uint16_t>(static_cast<std::int16_t>(core_.session.preferences().scanPeriod));
  return core_.discovery.startScanEngine(period, kMissesTillDrop, autoScanPreference());
}

void MainPage::networkChangeRefresh() {
  discovery::CardNetwork& card = currentNetwork();
  card.presentCount = 0;
  for (auto& device : card.remotes) {
    device.present = 0;
    device.rates.currentMbps = 0;
    device.missesLeft = 0;
  }
  purgeEmptyRecords(core_.database);
  if (store::DeviceRecord* local = core_.database.recordAt(core_.database.findRecordByMac(card.localMac))) {
    discovery::setFixedText(local->recordNetworkName, discovery::fixedText(card.networkName));
    std::copy(card.networkKey.begin(), card.networkKey.end(), local->recordKey.begin());
  }
  saveDatabase();
  remoteList_->clearRemoteList();
}

void MainPage::selectCardFromList() {
  selectedLocalRow_ = std::max(localList_->firstSelectedRow(), 0);
  int counted = 0;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    if (!core_.discovery.localDevice(card).present) continue;
    if (counted++ != selectedLocalRow_) continue;
    core_.discovery.setCurrentCard(card);
    core_.discovery.setCurrentIsTurbo(currentNetwork().localType == discovery::kTypeTurbo);
    break;
  }
  showConnectionStatus();
}

void MainPage::showConnectionStatus() {
  const int card = core_.discovery.currentCard();
  connectionStatus_->setText(
      currentLocal().present
          ? tr("Connected to %1").arg(translatedText(core_.discovery.deviceTypeName(card)))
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

StatusFacts MainPage::statusFacts() {
  StatusFacts facts;
  link::Link& link = core_.session.link();
  const int card = core_.discovery.currentCard();
  facts.cardsListed = link.adapterCount() > 0;
  facts.notPermitted = link.captureNotPermitted();
  facts.permissionFix = translatedMessage(link::permissionFixLine(core_.session.permissionAdvice()));
  facts.localPresent = currentLocal().present != 0;
  const std::string name(discovery::fixedText(currentNetwork().networkName));
  facts.networkName = QString::fromStdString(name);
  facts.publicNetwork = discovery::isPublicNetwork(name, currentLocal().deviceType == discovery::kTypeAv);
  facts.interfaceName = QString::fromStdString(link.deviceName(card));
  if (card < link.adapterCount()) facts.interfaceDescription = QString::fromUtf8(link.adapter(card).description);
  facts.adapterType = translatedText(core_.discovery.deviceTypeName(card));
  facts.adapterMac = QString::fromStdString(formatMac(currentLocal().deviceMac));
  facts.adapterChip = QString::fromStdString(core_.discovery.localTexts(card).chip);
  facts.autoScan = autoScanPreference();
  facts.lastResult = translatedMessage(core_.shared.lastResult);
  return facts;
}

void MainPage::showScanStatus(int phase) {
  lastPhase_ = phase;
  statusLine_->show(statusFacts());
  const int count = currentNetwork().presentCount;
  deviceCount_->setText(count == 1 ? tr("1 Powerline Device detected:")
                                   : tr("%1 Powerline Devices detected:").arg(count));
}

void MainPage::refreshDeviceViews(int phase) {
  showScanStatus(phase);
  discovery::CardNetwork& card = currentNetwork();
  if (card.localPresent) discovery::recordNewDevices(core_.database, card, core_.discovery.unansweredStations());
  if (localChanged()) {
    fillLocalList();
    selectCardFromList();
    networkChangeRefresh();
  }
  if (currentLocal().present) remoteList_->refreshRemoteList(currentNetwork(), currentLocal().deviceMac);
}

bool MainPage::localChanged() {
  bool changed = false;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = core_.discovery.localDevice(card);
    const LocalSnapshot now{local.present, local.deviceType, local.deviceMac};
    if (snapshot_[static_cast<std::size_t>(card)] == now) continue;
    snapshot_[static_cast<std::size_t>(card)] = now;
    changed = true;
  }
  return changed;
}

void MainPage::fillLocalList() {
  std::vector<LocalDeviceList::Row> rows;
  for (int card = 0; card < discovery::kLocalDeviceCount; ++card) {
    const discovery::LocalDevice& local = core_.discovery.localDevice(card);
    if (local.present) rows.push_back({core_.discovery.deviceTypeName(card), local.deviceMac});
  }
  localList_->fillLocalList(rows, selectedLocalRow_);
}

void MainPage::saveDatabase() {
  core_.database.saveDatabase(core_.discovery.currentCardRef(), core_.discovery.cards());
}

void MainPage::deleteRecord(int index) {
  ui::deleteRecord(core_.database, currentNetwork(), index,
                   [this](const Mac& mac) { remoteList_->removeRowByMac(mac); });
}

// ---- notifications ----

void MainPage::onActivated() {
  shown_ = true;
  core_.discovery.startScanning();
  if (!autoScanPreference()) rescanNow();
}

void MainPage::onDeactivated() {
  shown_ = false;
  saveDatabase();
}

void MainPage::onWindowClosing() {
  if (shown_) saveDatabase();
}

void MainPage::columnClicked(int column, bool remote) {
  SortState{core_.database.sortColumn, core_.database.sortDirection, columnSortMemory_}.columnClicked(column);
  // The local list's rows all compare equal: only the remote list reorders.
  if (remote) remoteList_->sortRows(currentNetwork());
}

void MainPage::remoteSelectionChanged() {
  const int row = remoteList_->firstSelectedRow();
  if (row >= 0 && row != selectedRemoteRow_) selectedRemoteRow_ = row;
}

// ---- commands ----

void MainPage::connectClicked() {
  selectCardFromList();
  showConnectionStatus();
  scanClicked();
}

void MainPage::scanClicked() {
  upgrade_->setEnabled(false);
  rescanNow();
}

void MainPage::renameClicked() {
  // The selected row, which sorting may have moved since it was stored.
  const int selected = remoteList_->firstSelectedRow();
  remoteList_->startRename(selected >= 0 ? selected : selectedRemoteRow_);
}

void MainPage::labelEditBegan(int row) {
  savedScanState_ = core_.session.autoScan().setAutoScan(false);
  renameIndex_ = core_.database.findRecordByMacText(remoteList_->macTextOfRow(row).toStdString());
}

void MainPage::labelEditEnded(int row, bool cancelled, const QString& text) {
  core_.session.autoScan().setAutoScan(savedScanState_);
  if (!cancelled) applyRename(row, text);
}

void MainPage::applyRename(int row, const QString& text) {
  QTreeWidgetItem* item = remoteList_->topLevelItem(row);
  if (!item || item->text(remoteList_->sectionOfColumn(kNameColumn)) == text) return;
  // The name as it would be stored: a cut name must not repeat another one either.
  const std::string name = cutName(text);
  if (name.empty()) {
    core_.session.ui().messageBox(tr("Please enter a name for the device.").toStdString(),
                                  upgrade::kCaptionAttention, MessageIcon::Warning);
    return;
  }
  if (const store::DeviceRecord* holder = core_.database.recordAt(core_.database.findRecordByName(name))) {
    const std::string refused = security::nameTakenText(name, formatMac(holder->recordMac));
    core_.session.ui().messageBox(refused, upgrade::kCaptionAttention, MessageIcon::Warning);
    core_.shared.tellResult(refused);
    return;
  }
  const std::string macText = remoteList_->macTextOfRow(row).toStdString();
  renameIndex_ = core_.database.findRecordByMacText(macText);
  store::DeviceRecord* record = core_.database.recordAt(renameIndex_);
  // A device listed without a record gets one with the new name.
  if (!record) {
    store::DeviceRecord fresh;
    fresh.recordMac = parseMac(macText).value_or(kZeroMac);
    renameIndex_ = core_.database.appendRecord(fresh);
    record = core_.database.recordAt(renameIndex_);
    if (!record) return;
  }
  discovery::setFixedText(record->recordName, name);
  saveDatabase();
  remoteList_->setRowName(row, QString::fromStdString(name));
  core_.shared.tellResult(
      tr("%1 renamed to \"%2\"").arg(QString::fromStdString(macText), QString::fromStdString(name)).toStdString());
}

void MainPage::upgradeClicked() {
  const auto& hooks = context_.hooks;
  if (core_.discovery.currentIsTurbo()) {
    if (hooks.openTurboUpgradeDialog) hooks.openTurboUpgradeDialog(*this);
  } else if (core_.discovery.currentIsAv()) {
    if (hooks.readAvConfigBlock && !hooks.readAvConfigBlock())
      core_.session.ui().messageBox(upgrade::kTextNoFirmwareType, upgrade::kCaptionInformation,
                                    MessageIcon::Information);
    if (hooks.openAvUpgradeDialog) hooks.openAvUpgradeDialog(*this);
  } else {
    core_.session.ui().messageBox(upgrade::kTextNoCapability, upgrade::kCaptionStop, MessageIcon::Information);
  }
}

void MainPage::upgradeFinished(upgrade::UpgradeOutcome outcome) {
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
  if (!context_.hooks.fillDiagnosticsLists || diagnosticsQueued_) return;
  // Not from inside the paint: the rebuild touches another page's widgets.
  diagnosticsQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    diagnosticsQueued_ = false;
    context_.hooks.fillDiagnosticsLists();
  });
}

// ---- helpers ----

bool MainPage::withDeviceLock(const std::function<void()>& work) {
  std::unique_lock hold(core_.session.deviceLock(), std::try_to_lock);
  if (!hold.owns_lock()) {
    core_.session.ui().messageBox(link::kDeviceBusyText, upgrade::kCaptionAttention, MessageIcon::Warning);
    return false;
  }
  core_.session.ui().setBusyCursor(true);
  work();
  core_.session.ui().setBusyCursor(false);
  return true;
}

discovery::CardNetwork& MainPage::currentNetwork() { return core_.discovery.currentNetwork(); }

const discovery::LocalDevice& MainPage::currentLocal() const {
  return core_.discovery.localDevice(core_.discovery.currentCard());
}

bool MainPage::autoScanPreference() const { return core_.shared.autoScan != 0; }

}  // namespace corvane::ui
