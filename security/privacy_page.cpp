// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/privacy_page.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "security/password_rules.h"
#include "security/user_command.h"

namespace corvane::security {

namespace {

// Builds the page and turns its three buttons into operations on the network name. Filling in the
// default name only changes the box, while the two apply buttons share one path: check the typed
// name, store it in discovery's record of the current network, then either set the local device at
// once or start the worker for all devices. Discovery is shared with other operations, so the
// paths that exchange frames or store a name first take the device lock, and they only try it.
// Results from the worker come back as queued calls, because the database is used on the page's
// thread only.
constexpr char kIntroText[] = QT_TRANSLATE_NOOP("corvane::security::PrivacyPage", "Use this screen to create a Private Network that provides you with extra security.");
constexpr char kDoNotShareText[] =
    QT_TRANSLATE_NOOP("corvane::security::PrivacyPage", "Do not share the network name with others you do not want to be part of this network.");
constexpr char kOrText[] = QT_TRANSLATE_NOOP("corvane::security::PrivacyPage", "OR");
constexpr char kApplyText[] = QT_TRANSLATE_NOOP("corvane::security::PrivacyPage", "After setting the name above, choose how it will be applied below:");
constexpr char kLocalOnlyText[] =
    QT_TRANSLATE_NOOP("corvane::security::PrivacyPage", "Only the device attached to this computer (the Local Device).\n(Isolates this computer from others):");
constexpr char kAllDevicesText[] =
    QT_TRANSLATE_NOOP("corvane::security::PrivacyPage", "ALL devices whose Password has been entered.\n(They communicate together but are isolated from devices "
    "with a different network name)");
// Upper limit in milliseconds for one round of event handling in waitForWorker(), after which the
// worker is looked at again.
constexpr int kWorkerPollMs = 10;

// The text must be one of the constants marked above with the PrivacyPage context, since tr()
// looks it up at run time under that context. The parent owns the label.
QLabel* wrappedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(PrivacyPage::tr(text), parent);
  label->setWordWrap(true);
  return label;
}

QPushButton* button(const QString& text, const QString& toolTip, const char* objectName, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromUtf8(objectName));
  b->setToolTip(toolTip);
  return b;
}

}  // namespace

// The services must carry a usable keys pointer already here, because the last lines lock the
// device and read discovery's state.
PrivacyPage::PrivacyPage(PrivacyPageServices services, QWidget* parent)
    : app::Page(parent), services_(std::move(services)) {
  auto* nameGroup = new QGroupBox(tr("Private Network Name"), this);
  nameEdit_ = new QLineEdit(nameGroup);
  nameEdit_->setObjectName(QStringLiteral("networkName"));  // control 1028
  nameEdit_->setMaxLength(static_cast<int>(kMaxPasswordLength));  // what a network name may hold
  nameEdit_->setAccessibleName(tr("Private network name"));
  nameEdit_->setToolTip(tr("4 to 24 plain ASCII characters; every device of the network gets the same name"));
  defaultButton_ = button(tr("&Use Default (Public Network)"), tr("Put the public network's name in the box"),
                          "useDefault", nameGroup);  // 1062
  auto* nameLayout = new QVBoxLayout(nameGroup);
  nameLayout->addWidget(wrappedLabel(kIntroText, nameGroup));
  nameLayout->addWidget(wrappedLabel(kDoNotShareText, nameGroup));
  nameLayout->addWidget(nameEdit_);
  nameLayout->addWidget(wrappedLabel(kOrText, nameGroup));
  nameLayout->addWidget(defaultButton_);

  auto* placeGroup = new QGroupBox(tr("Place On This Network"), this);
  localOnlyButton_ = button(tr("Set &Local Device Only"), tr("Put only the adapter cabled to this computer on the network"),
                            "setLocalOnly", placeGroup);  // 1080
  allDevicesButton_ = button(tr("Set &All Devices"),
                             tr("Put every device whose password you entered on the network"), "setAllDevices",
                             placeGroup);  // 1081
  auto* placeLayout = new QGridLayout(placeGroup);
  placeLayout->addWidget(wrappedLabel(kApplyText, placeGroup), 0, 0, 1, 2);
  placeLayout->addWidget(wrappedLabel(kLocalOnlyText, placeGroup), 1, 0);
  placeLayout->addWidget(localOnlyButton_, 1, 1);
  placeLayout->addWidget(wrappedLabel(kOrText, placeGroup), 2, 0);
  placeLayout->addWidget(wrappedLabel(kAllDevicesText, placeGroup), 3, 0);
  placeLayout->addWidget(allDevicesButton_, 3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(nameGroup);
  layout->addWidget(placeGroup);
  layout->addStretch();

  connect(defaultButton_, &QPushButton::clicked, this, [this] { useDefaultName(); });
  connect(localOnlyButton_, &QPushButton::clicked, this, [this] { applyName(false); });
  connect(allDevicesButton_, &QPushButton::clicked, this, [this] { applyName(true); });

  // Discovery's state is read only while no operation runs.
  std::unique_lock hold(services_.keys->deviceLock(), std::try_to_lock);
  // When another operation holds the lock the box simply stays empty; onActivated() fills it the
  // next time the page is shown and the lock is free.
  if (hold.owns_lock() && services_.keys->discovery().currentNetwork().localPresent) showCardNetworkName();
  nameEdit_->selectAll();
}

PrivacyPage::~PrivacyPage() {
  // Halting comes first so that the wait below does not last for the whole run over all devices.
  if (worker_.running()) services_.keys->halt();
  waitForWorker();
}

void PrivacyPage::waitForWorker() {
  // The worker's message boxes and cursor changes run on this thread.
  while (worker_.running()) QCoreApplication::processEvents(QEventLoop::AllEvents, kWorkerPollMs);
  // A bare join without the loop above could block for good, with the worker waiting for a message
  // box that this thread would have to show.
  worker_.join();
}

// Reads discovery's state, so the caller must hold the device lock, as onActivated() does.
bool PrivacyPage::localPresent() const {
  discovery::Discovery& discovery = services_.keys->discovery();
  return discovery.localDevice(discovery.currentCard()).present != 0;
}

// Also needs the device lock held by the caller. It replaces whatever text is in the box.
void PrivacyPage::showCardNetworkName() {
  const auto name = discovery::fixedText(services_.keys->discovery().currentNetwork().networkName);
  nameEdit_->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// Stays silent when the lock is taken, unlike the buttons, since showing the page is no command
// that could be refused. Otherwise a name typed but not applied is overwritten with the stored
// one.
void PrivacyPage::onActivated() {
  std::unique_lock hold(services_.keys->deviceLock(), std::try_to_lock);
  // The order matters: localPresent() may only look at discovery once the lock is known to be
  // owned.
  if (!hold.owns_lock() || !localPresent()) return;
  showCardNetworkName();
  nameEdit_->setFocus();
}

void PrivacyPage::useDefaultName() {
  discovery::Discovery& discovery = services_.keys->discovery();
  QString name = QString::fromLatin1(kDefaultAvNetworkName);
  // An AV adapter needs no frames here, so its default name is filled in even while another
  // operation runs. For the other family the local device must first be detected, which needs the
  // lock; it is released at the end of this block.
  if (!discovery.currentIsAv()) {
    const auto hold = tryStartUserCommand(services_.keys->deviceLock(), *services_.ui);
    if (!hold.owns_lock()) return;
    if (!discovery.detectTurboLocalDevices()) {
      services_.ui->messageBox(kScanningDefaultNameText, kInformationCaption, MessageIcon::Information);
      return;
    }
    name = QString::fromLatin1(kDefaultHp1NetworkName);
  }
  nameEdit_->setText(name);
  nameEdit_->selectAll();
  nameEdit_->setFocus();
}

// The lock taken here is held until the method returns, so storing the name, setting the local
// device and the refresh all happen under it.
void PrivacyPage::applyName(bool allDevices) {
  UserInterface& ui = *services_.ui;
  // A running "Set All Devices" counts as busy even before it takes the lock.
  if (worker_.running()) {
    ui.messageBox(kOperationInProgressText, kOperationInProgressCaption, MessageIcon::Warning);
    return;
  }
  const auto hold = tryStartUserCommand(services_.keys->deviceLock(), ui);
  if (!hold.owns_lock()) return;
  // UTF-8: a character beyond ASCII becomes bytes the name rule refuses.
  const std::string typed = nameEdit_->text().toStdString();
  if (!checkNetworkNameEntry(ui, typed)) return;

  // From here on there must be no early return, or scanning would stay off; the last line puts
  // back the state remembered here. An unset callback counts as off.
  const bool wasOn = services_.setAutoScan ? services_.setAutoScan(false) : false;
  discovery::Discovery& discovery = services_.keys->discovery();
  storeCardNetworkName(discovery, typed);
  // The name is read back from the stored field, so the devices get exactly what the record holds.
  // It stays stored even if the prompt below is cancelled.
  const std::string name(discovery::fixedText(discovery.currentNetwork().networkName));
  if (!allDevices) {
    setLocalDeviceOnly(ui, *services_.keys, *services_.database, name);
  } else if (ui.messageBox(kSetAllDevicesPromptText, kNetworkNameSettingCaption, MessageIcon::Information,
                           MessageButtons::OkCancel) == MessageAnswer::Ok) {
    startAllDevices(name);
  }
  if (services_.networkChangeRefresh) services_.networkChangeRefresh();
  if (services_.setAutoScan) services_.setAutoScan(wasOn);
}

void PrivacyPage::startAllDevices(const std::string& name) {
  store::DeviceDatabase* database = services_.database;
  // The database belongs to this thread: the worker gets copies of the jobs
  // and hands back which devices joined. The page outlives the worker.
  auto joined = [this, database, name](const AllDevicesOutcome& outcome) {
    // Posting with the page as context moves the database update to the page's thread. Outcome and
    // name are captured by value because the call runs after this callback has returned.
    QMetaObject::invokeMethod(
        this, [database, name, outcome] { recordJoinedDevices(*database, outcome, name); }, Qt::QueuedConnection);
  };
  // The jobs are collected while the arguments are evaluated, so the database is read on this
  // thread before the worker starts.
  worker_.start(*services_.ui, *services_.keys, collectDeviceJobs(*database), name, std::move(joined));
}

}  // namespace corvane::security
