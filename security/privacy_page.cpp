// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/privacy_page.h"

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
#include "ui/translation.h"

namespace corvane::security {

namespace {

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

  if (const auto snapshot = latest(); snapshot && snapshot->currentNetwork().localPresent) showCardNetworkName();
  nameEdit_->selectAll();
}

std::shared_ptr<const discovery::ScanSnapshot> PrivacyPage::latest() const {
  if (services_.snapshot) return services_.snapshot();
  KeySetting& keys = *services_.keys;
  return discovery::takeScanSnapshot(keys.discovery(), *services_.database, keys.link(), *services_.ui);
}

void PrivacyPage::showCardNetworkName() {
  const auto snapshot = latest();
  if (!snapshot) return;
  const auto name = discovery::fixedText(snapshot->currentNetwork().networkName);
  nameEdit_->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void PrivacyPage::onActivated() {
  const auto snapshot = latest();
  if (!snapshot || !snapshot->currentLocal().present) return;
  showCardNetworkName();
  nameEdit_->setFocus();
}

// What an applied name did, filled in on the worker and read here once the
// operation has ended.
struct PrivacyPage::Applied {
  bool allDevices = false;
  bool proceed = false;  // false: the name is kept, nothing is set
  std::string name;       // as the card stores it
  bool localSet = false;
  AllDevicesOutcome outcome;
};

void PrivacyPage::showDefaultName(const char* name) {
  nameEdit_->setText(QString::fromLatin1(name));
  nameEdit_->selectAll();
  nameEdit_->setFocus();
}

void PrivacyPage::useDefaultName() {
  if (services_.runner->running()) {
    link::refuseBusy(*services_.ui);
    return;
  }
  const auto snapshot = latest();
  if (snapshot && snapshot->currentIsAv) return showDefaultName(kDefaultAvNetworkName);
  // HomePlug 1.0: only a Turbo local device says which public name is its own.
  auto found = std::make_shared<bool>(false);
  KeySetting& keys = *services_.keys;
  UserInterface& ui = *services_.ui;
  auto work = [&keys, &ui, found](app::OperationControl& control) {
    control.setStep(kDefaultNameStep);
    std::unique_lock hold(keys.deviceLock());
    *found = keys.discovery().detectTurboLocalDevices();
    hold.unlock();
    if (!*found) ui.messageBox(kScanningDefaultNameText, kCaptionInformation, MessageIcon::Information);
  };
  services_.runner->start({kDefaultNameOperation, false, this}, work, [this, found] {
    if (*found) showDefaultName(kDefaultHp1NetworkName);
  });
}

void PrivacyPage::applyName(bool allDevices) {
  UserInterface& ui = *services_.ui;
  // The scan's own ticks hold the device lock now and then: only a user
  // operation that runs refuses another, here or on another page, before
  // the name is checked or the user is asked anything.
  if (services_.runner->running() || services_.runner->worker().operationRunning()) {
    link::refuseBusy(ui);
    return;
  }
  // UTF-8: a character beyond ASCII becomes bytes the name rule refuses.
  const std::string typed = nameEdit_->text().toStdString();
  if (!checkNetworkNameEntry(ui, typed)) return;

  auto result = std::make_shared<Applied>();
  result->allDevices = allDevices;
  // Asked before the work starts; cancelled, the name is kept for the next scan all the same.
  result->proceed = !allDevices || ui.messageBox(kSetAllDevicesPromptText, kNetworkNameSettingCaption,
                                                 MessageIcon::Information, MessageButtons::OkCancel) ==
                                       MessageAnswer::Ok;
  const bool wasOn = services_.setAutoScan ? services_.setAutoScan(false) : false;
  KeySetting& keys = *services_.keys;
  store::DeviceDatabase& database = *services_.database;
  auto work = [&keys, &database, &ui, typed, result](app::OperationControl& control) {
    std::vector<DeviceKeyJob> jobs;
    {
      std::unique_lock hold(keys.deviceLock());
      storeCardNetworkName(keys.discovery(), typed);
      result->name = std::string(discovery::fixedText(keys.discovery().currentNetwork().networkName));
      if (result->allDevices) jobs = collectDeviceJobs(database);
    }
    if (!result->proceed) return;
    const std::string& name = result->name;
    if (!result->allDevices) {
      result->localSet = setLocalDeviceOnly(ui, keys, database, name, &control);
      return;
    }
    auto joined = [&keys, &database, &name](const AllDevicesOutcome& outcome) {
      std::unique_lock hold(keys.deviceLock());
      recordJoinedDevices(database, outcome, name);
    };
    result->outcome = setAllDevices(ui, keys, std::move(jobs), name, joined, &control);
  };
  const char* operation = allDevices ? kSetAllDevicesOperation : kSetLocalOnlyOperation;
  if (!services_.runner->start({operation, allDevices && result->proceed, this}, work,
                               [this, result, wasOn] { applied(result, wasOn); })) {
    if (services_.setAutoScan) services_.setAutoScan(wasOn);
  }
}

void PrivacyPage::applied(const std::shared_ptr<Applied>& result, bool scanWasOn) {
  // The Main page's refresh is a command to the worker: it queues behind this operation.
  if (services_.networkChangeRefresh) services_.networkChangeRefresh();
  if (services_.setAutoScan) services_.setAutoScan(scanWasOn);
  if (!services_.tellResult || !result->proceed) return;
  const QString name = QString::fromStdString(result->name);
  QString text;
  if (!result->allDevices) {
    text = result->localSet ? ui::translatedMessage(localNetworkSetText(result->name))
                            : tr("The network name could not be set on the local device");
  } else if (!result->outcome.started) {
    text = ui::translatedText(kUnableToCompleteText);
  } else if (result->outcome.cancelled) {
    text = tr("Setting the network name \"%1\" was cancelled: %2 of %3 devices on the network, %4 not tried")
               .arg(name)
               .arg(result->outcome.succeeded)
               .arg(result->outcome.records)
               .arg(result->outcome.notTried.size());
  } else {
    text = tr("Network name \"%1\" set on %2 of %3 devices")
               .arg(name)
               .arg(result->outcome.succeeded)
               .arg(result->outcome.records);
  }
  services_.tellResult(text.toStdString());
}

}  // namespace corvane::security
