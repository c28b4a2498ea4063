#include "security/add_device_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <mutex>

#include "security/user_command.h"

namespace corvane::security {

int AddDeviceDialog::run(DeviceDialogServices services, QWidget* owner) {
  AddDeviceDialog dialog(std::move(services), owner);
  return dialog.exec();
}

AddDeviceDialog::AddDeviceDialog(DeviceDialogServices services, QWidget* parent)
    : DeviceDialog(std::move(services), QStringLiteral("Add Device to Network"), parent) {
  nameEdit_ = new QLineEdit(QString::fromLatin1(kDefaultDeviceNameEntry), this);
  nameEdit_->setObjectName(QStringLiteral("deviceName"));  // control 1088
  passwordEdit_ = makePasswordEdit();
  // The box starts with a stand-in text, shown hidden like any password.
  passwordEdit_->setText(QString::fromLatin1(kPasswordPlaceholder));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Device Name:"), nameEdit_);
  form->addRow(QStringLiteral("Password:"), passwordEdit_);
  layOut(form, nullptr, [this] { submit(); });

  nameEdit_->selectAll();
  nameEdit_->setFocus();
}

void AddDeviceDialog::submit() {
  PasswordWorkflow& workflow = flow();
  std::string name = nameEdit_->text().toStdString();
  const std::string password = passwordEdit_->text().toStdString();
  if (!checkAddDeviceEntry(workflow.ui, workflow.database, name, password)) return;
  const auto hold = tryStartUserCommand(workflow.keys.deviceLock(), workflow.ui);
  if (!hold.owns_lock()) return;
  accept();  // closes and restores scanning before the search starts
  bool namedRecord = false;
  added_ = addDevice(workflow, name, password, namedRecord);
  if (!added_) return;
  if (namedRecord && services_.clearDeviceList) services_.clearDeviceList();
  if (services_.refreshDeviceList) services_.refreshDeviceList();
}

}  // namespace corvane::security
