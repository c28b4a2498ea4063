// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/add_device_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <mutex>

#include "security/user_command.h"

namespace corvane::security {

// Shows a modal form for a device name and password and adds the device after OK. The constructor
// builds the fields and hands submit to the base layout as the action for OK. A refused entry or a
// device lock that is not obtained returns before accept, so the dialog stays open for another
// try. Once accepted, it closes before the search, so the result of run tells only how the dialog
// was closed; added() tells whether a device joined.
int AddDeviceDialog::run(DeviceDialogServices services, QWidget* owner) {
  AddDeviceDialog dialog(std::move(services), owner);
  return dialog.exec();
}

AddDeviceDialog::AddDeviceDialog(DeviceDialogServices services, QWidget* parent)
    : DeviceDialog(std::move(services), tr("Add Device to Network"), parent) {
  nameEdit_ = new QLineEdit(QString::fromLatin1(kDefaultDeviceNameEntry), this);
  nameEdit_->setObjectName(QStringLiteral("deviceName"));  // control 1088
  passwordEdit_ = makePasswordEdit();
  // Empty: hidden dots would look like a stored password.
  passwordEdit_->setPlaceholderText(tr("as printed on the device"));
  nameEdit_->setMaxLength(static_cast<int>(kDeviceNameEntryLength));
  nameEdit_->setToolTip(tr("The name the device gets in the list, up to %1 characters").arg(kDeviceNameEntryLength));
  auto* form = new QFormLayout;
  form->addRow(tr("Device &name:"), nameEdit_);
  form->addRow(tr("&Password:"), passwordEdit_);
  layOut(form, nullptr, [this] { submit(); });

  nameEdit_->selectAll();
  nameEdit_->setFocus();
}

void AddDeviceDialog::submit() {
  PasswordWorkflow& workflow = flow();
  std::string name = nameEdit_->text().toStdString();
  const std::string password = passwordEdit_->text().toStdString();
  // The check may shorten the name, and the shortened one is used from here on. The box limits
  // characters while the check counts bytes of UTF-8, so a name with accented letters can still be
  // cut.
  if (!checkAddDeviceEntry(workflow.ui, workflow.database, name, password)) return;
  // Held until submit returns, so it covers the search and the list refresh. verifyOrAddDevice
  // locks the same object again on this thread, so the lock has to allow nesting.
  const auto hold = tryStartUserCommand(workflow.keys.deviceLock(), workflow.ui);
  if (!hold.owns_lock()) return;
  accept();  // closes and restores scanning before the search starts
  bool namedRecord = false;
  added_ = addDevice(workflow, name, password, namedRecord);
  if (!added_) return;
  // The list is cleared only when a record carries the name; the refresh follows every successful
  // add. Both callbacks are optional.
  if (namedRecord && services_.clearDeviceList) services_.clearDeviceList();
  if (services_.refreshDeviceList) services_.refreshDeviceList();
}

}  // namespace corvane::security
