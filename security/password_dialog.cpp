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

// services.flow must be set, because flow() dereferences it here without a check. The other
// callbacks may be empty.
DeviceDialog::DeviceDialog(DeviceDialogServices services, const QString& title, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
  setWindowTitle(title);
  // The call returns the previous state, which done() puts back. Scanning that was already off
  // therefore stays off after the dialog closes.
  scanWasOn_ = services_.setAutoScan ? services_.setAutoScan(false) : false;
  // Discovery's state is read only while no operation runs.
  std::string_view file = kPlainDevicePicture;
  // Trying the lock instead of waiting keeps the window from freezing behind a running operation.
  // If the lock is taken, the plain picture stays. The lock is released when this constructor
  // ends, before a derived dialog's constructor body runs.
  std::unique_lock hold(flow().keys.deviceLock(), std::try_to_lock);
  if (hold.owns_lock()) file = devicePictureFile(flow().keys.discovery().currentNetwork());
  picture_ = QString::fromLatin1(file.data(), static_cast<qsizetype>(file.size()));
  // The form starts beside the picture this dialog draws, whatever its size.
  const QImage image = ui::loadBitmap(picture_);
  // A picture that fails to load counts as 0 by 0, so the form moves left instead of leaving a
  // gap.
  pictureSize_ = image.isNull() ? QSize(0, 0) : image.size();
  // The picture is painted, not laid out, so the layout does not reserve height for it. With the
  // picture at y = 70, an image 100 pixels high needs 70 + 100 + 10 = 180.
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

void DeviceDialog::layOut(QFormLayout* form, QWidget* progress, std::function<void()> submit) {
  auto* help = new QLabel(ui::translatedText(kPasswordHelpText), this);
  help->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr("O&K"), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  ok->setToolTip(tr("Use the password entered"));
  buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole)->setToolTip(tr("Close without changing anything"));
  // OK runs `submit` and not accept(), so the dialog stays open until `submit` itself closes it. A
  // refused entry can then be corrected.
  connect(buttons, &QDialogButtonBox::accepted, this, std::move(submit));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // The left margin clears the painted picture: at x = 10 and 120 pixels wide, the form starts at
  // 10 + 120 + 10 = 140.
  layout->setContentsMargins(kDevicePictureX + pictureSize_.width() + kMargin, kMargin, kMargin, kMargin);
  layout->addLayout(form);
  layout->addWidget(help);
  if (progress) layout->addWidget(progress);
  layout->addStretch();
  layout->addWidget(buttons);
}

int PasswordDialog::run(DeviceDialogServices services, const std::optional<SelectedDevice>& selection,
                        QWidget* owner) {
  // Record indexes start at 1, so 0 stands both for no selection and for a MAC without a record.
  const int index = selection ? services.flow->database.findRecordByMacText(selection->macText) : 0;
  // A row without a record leaves the dialog nothing to store the password in.
  if (index == 0) {
    services.flow->ui.messageBox(kSelectDeviceFirstText, kAttentionCaption, MessageIcon::Warning);
    return 0;
  }
  // A nonzero index proves that `selection` holds a value, so it can be dereferenced here.
  // `services` is moved away and must not be used below.
  PasswordDialog dialog(std::move(services), *selection, index, owner);
  return dialog.exec();
}

PasswordDialog::PasswordDialog(DeviceDialogServices services, const SelectedDevice& device, int recordIndex,
                               QWidget* parent)
    : DeviceDialog(std::move(services), tr("Set Device Password"), parent), recordIndex_(recordIndex) {
  deviceField_ = new QLabel(QString::fromStdString(device.name + "  (" + device.macText + ")"), this);
  deviceField_->setObjectName(QStringLiteral("device"));  // control 1088
  passwordEdit_ = makePasswordEdit();
  progressField_ = new QLabel(this);
  progressField_->setObjectName(QStringLiteral("progress"));  // control 1099
  auto* form = new QFormLayout;
  progressField_->setAccessibleName(tr("Progress"));
  form->addRow(new QLabel(tr("Device:"), this), deviceField_);  // a text to read: no buddy
  form->addRow(tr("&Password:"), passwordEdit_);
  layOut(form, progressField_, [this] { submit(); });

  // A marker from the last test is not part of the password.
  if (store::DeviceRecord* record = flow().database.recordAt(recordIndex_)) {
    const std::string password = withoutPasswordMarkers(std::string(discovery::fixedText(record->devicePassword)));
    // The stripped text goes back into the record as soon as the dialog opens, not only at OK.
    discovery::setFixedText(record->devicePassword, password);
    passwordEdit_->setText(QString::fromStdString(password));
  }
  passwordEdit_->selectAll();
  passwordEdit_->setFocus();
}

// Each early return leaves the dialog open with the typed text in place. The length is checked
// before the lock is tried, so a bad entry is reported even while another operation runs.
void PasswordDialog::submit() {
  PasswordWorkflow& workflow = flow();
  const std::string typed = passwordEdit_->text().toStdString();
  if (!checkDevicePasswordLength(workflow.ui, typed)) return;
  // The lock is held until this function returns, which covers the storing, the check and the
  // reading back of the record.
  const auto hold = tryStartUserCommand(workflow.keys.deviceLock(), workflow.ui);
  if (!hold.owns_lock()) return;
  // The target captures this dialog, so it has to be cleared before the dialog goes away.
  workflow.progress.setTarget([this](std::string_view text) {
    progressField_->setText(ui::translatedText(text));
    progressField_->repaint();  // the check blocks this thread: show the step now
  });
  storeDevicePassword(workflow, recordIndex_, typed);
  workflow.progress.clearTarget();
  // The record is looked up again, and its stored text is passed on rather than `typed`.
  if (const store::DeviceRecord* record = workflow.database.recordAt(recordIndex_); record && services_.showStoredPassword)
    services_.showStoredPassword(std::string(discovery::fixedText(record->devicePassword)));
  accept();
}

}  // namespace corvane::security
