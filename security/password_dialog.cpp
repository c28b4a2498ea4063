// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "security/password_rules.h"
#include "security/privacy.h"
#include "security/user_command.h"
#include "ui/bitmap.h"
#include "ui/translation.h"

namespace corvane::security {

namespace {

// Space in pixels around the form and below the picture.
constexpr int kMargin = 10;

}  // namespace

DeviceDialog::DeviceDialog(DeviceDialogServices services, const QString& title, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
  setWindowTitle(title);
  scanWasOn_ = services_.setAutoScan ? services_.setAutoScan(false) : false;
  std::string_view file = kPlainDevicePicture;
  if (const auto snapshot = latest()) file = devicePictureFile(snapshot->currentNetwork());
  picture_ = QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size()));
  // The form starts beside the picture this dialog draws, whatever its size.
  const QImage image = ui::loadBitmap(picture_);
  pictureSize_ = image.isNull() ? QSize(0, 0) : image.size();
  setMinimumHeight(kDevicePictureY + pictureSize_.height() + kMargin);
}

// QDialog's accept() and reject() both end here, so OK, Cancel and the close button share one
// restore. The flag keeps a second call from overriding a scan setting changed since the first.
void DeviceDialog::done(int result) {
  if (!scanRestored_ && services_.setAutoScan) services_.setAutoScan(scanWasOn_);
  scanRestored_ = true;
  QDialog::done(result);
}

void DeviceDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  ui::drawBitmap(picture_, this, kDevicePictureX, kDevicePictureY);
}

// The field's limit counts UTF-16 units and sets no minimum, so submit() still has to check the
// length in bytes.
QLineEdit* DeviceDialog::makePasswordEdit() {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QStringLiteral("password"));  // control 1013
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(static_cast<int>(kPasswordEntryLength));
  edit->setToolTip(tr("The device password printed on the device, such as QM3T-WD7P-HN5C-RVJ9"));
  return edit;
}

bool DeviceDialog::mayStart() {
  // The scan's own ticks hold the device lock now and then: only a user
  // operation that runs refuses another.
  if (!services_.runner || !services_.runner->running()) return true;
  link::refuseBusy(flow().ui);
  return false;
}

std::shared_ptr<const discovery::ScanSnapshot> DeviceDialog::latest() const {
  if (services_.snapshot) return services_.snapshot();
  PasswordWorkflow& workflow = *services_.flow;
  return discovery::takeScanSnapshot(workflow.keys.discovery(), workflow.database, workflow.keys.link(), workflow.ui);
}

Family DeviceDialog::latestFamily() const {
  const auto snapshot = latest();
  if (!snapshot || snapshot->currentIsAv) return Family::Av;
  return snapshot->currentIsTurbo ? Family::Turbo : Family::HomePlug1;
}

void DeviceDialog::layOut(QFormLayout* form, std::function<void()> submit) {
  auto* help = new QLabel(ui::translatedText(kPasswordHelpText), this);
  help->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr("O&K"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  ok->setToolTip(tr("Use the password entered"));
  buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole)->setToolTip(tr("Close without changing anything"));
  connect(buttons, &QDialogButtonBox::accepted, this, std::move(submit));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kDevicePictureX + pictureSize_.width() + kMargin, kMargin, kMargin, kMargin);
  layout->addLayout(form);
  layout->addWidget(help);
  layout->addStretch();
  layout->addWidget(buttons);
}

int PasswordDialog::run(DeviceDialogServices services, const std::optional<SelectedDevice>& selection,
                        QWidget* owner) {
  int index = 0;
  if (selection) {
    // Before the page's first snapshot it lists no device to choose.
    const auto snapshot = services.snapshot ? services.snapshot() : nullptr;
    if (snapshot) index = snapshot->records.findRecordByMacText(selection->macText);
    if (!services.snapshot) index = services.flow->database.findRecordByMacText(selection->macText);
  }
  // A row without a record leaves the dialog nothing to store the password in.
  if (index == 0) {
    services.flow->ui.messageBox(kSelectDeviceFirstText, kCaptionAttention, MessageIcon::Warning);
    return 0;
  }
  PasswordDialog dialog(std::move(services), *selection, index, owner);
  return dialog.exec();
}

PasswordDialog::PasswordDialog(DeviceDialogServices services, const SelectedDevice& device, int recordIndex,
                               QWidget* parent)
    : DeviceDialog(std::move(services), tr("Set Device Password"), parent),
      recordIndex_(recordIndex),
      macText_(device.macText) {
  deviceField_ = new QLabel(QString::fromStdString(device.name + "  (" + device.macText + ")"), this);
  deviceField_->setObjectName(QStringLiteral("device"));  // control 1088
  passwordEdit_ = makePasswordEdit();
  auto* form = new QFormLayout;
  form->addRow(new QLabel(tr("Device:"), this), deviceField_);  // a text to read: no buddy
  form->addRow(tr("&Password:"), passwordEdit_);
  layOut(form, [this] { submit(); });

  // A marker from the last test is not part of the password: shown without
  // it, and the record loses it where the records are owned.
  const auto snapshot = latest();
  if (snapshot && recordIndex_ >= 1 && recordIndex_ <= snapshot->records.recordCount())
    passwordEdit_->setText(QString::fromStdString(withoutPasswordMarkers(
        std::string(discovery::fixedText(snapshot->records.record(recordIndex_ - 1).devicePassword)))));
  auto unmark = [&workflow = flow(), index = recordIndex_] {
    std::lock_guard hold(workflow.keys.deviceLock());
    if (store::DeviceRecord* record = workflow.database.recordAt(index))
      discovery::setFixedText(record->devicePassword,
                              withoutPasswordMarkers(std::string(discovery::fixedText(record->devicePassword))));
  };
  // Without a snapshot to read, the caller's thread owns the live tables.
  if (services_.snapshot && services_.runner)
    services_.runner->worker().post(std::move(unmark));
  else
    unmark();
  passwordEdit_->selectAll();
  passwordEdit_->setFocus();
}

namespace {

// What the check found, filled in on the worker.
struct PasswordChecked {
  int result = kPasswordWrong;
  std::string stored;
};

QString passwordResultText(const PasswordChecked& checked, Family family, const QString& device) {
  if (family == Family::Av) return PasswordDialog::tr("Password of %1 stored").arg(device);
  switch (checked.result) {
    case kPasswordRight: return PasswordDialog::tr("Password of %1 verified").arg(device);
    case kPasswordWrong: return PasswordDialog::tr("Password of %1 refused by the device").arg(device);
    case kPasswordCheckCancelled: return PasswordDialog::tr("Password check of %1 cancelled").arg(device);
    default: break;
  }
  return PasswordDialog::tr("%1 was not detected").arg(device);
}

}  // namespace

void PasswordDialog::submit() {
  PasswordWorkflow& workflow = flow();
  const std::string typed = passwordEdit_->text().toStdString();
  if (!checkDevicePasswordLength(workflow.ui, typed)) return;
  if (!mayStart()) return;
  const Family kind = latestFamily();
  accept();  // closed before the check starts
  KeySetting& keys = workflow.keys;
  store::DeviceDatabase& database = workflow.database;
  UserInterface& ui = workflow.ui;
  auto checked = std::make_shared<PasswordChecked>();
  auto work = [&keys, &database, &ui, index = recordIndex_, typed, checked](app::OperationControl& control) {
    PasswordWorkflow run{keys, database, ui, &control};
    checked->result = storeDevicePassword(run, index, typed);
    std::lock_guard hold(keys.deviceLock());
    if (const store::DeviceRecord* record = database.recordAt(index))
      checked->stored = std::string(discovery::fixedText(record->devicePassword));
  };
  auto done = [services = services_, checked, kind, device = QString::fromStdString(macText_)] {
    if (services.showStoredPassword) services.showStoredPassword(checked->stored);
    if (services.tellResult) services.tellResult(passwordResultText(*checked, kind, device).toStdString());
  };
  // AV: nothing is sent, nothing to cancel.
  services_.runner->start({kPasswordCheckOperation, kind != Family::Av, parentWidget()}, work, done);
}

}  // namespace corvane::security
