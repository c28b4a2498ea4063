// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/add_device_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <memory>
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
  layOut(form, [this] { submit(); });

  nameEdit_->selectAll();
  nameEdit_->setFocus();
}

void AddDeviceDialog::submit() {
  PasswordWorkflow& workflow = flow();
  std::string name = nameEdit_->text().toStdString();
  const std::string password = passwordEdit_->text().toStdString();
  if (!mayStart()) return;
  // The name check reads the records as the Main page's latest snapshot has them.
  const auto snapshot = latest();
  if (!snapshot) {
    link::refuseBusy(workflow.ui);
    return;
  }
  if (!checkAddDeviceEntry(workflow.ui, snapshot->records, name, password)) return;
  const Family kind = latestFamily();
  accept();  // closes and restores scanning before the search starts
  KeySetting& keys = workflow.keys;
  store::DeviceDatabase& database = workflow.database;
  UserInterface& ui = workflow.ui;
  struct Added {
    bool added = false;
    bool namedRecord = false;
    bool cancelled = false;
  };
  auto result = std::make_shared<Added>();
  auto work = [&keys, &database, &ui, name, password, result](app::OperationControl& control) {
    PasswordWorkflow run{keys, database, ui, &control};
    result->added = addDevice(run, name, password, result->namedRecord);
    result->cancelled = control.cancelRequested();
  };
  auto done = [self = QPointer<AddDeviceDialog>(this), services = services_, result, name] {
    if (self) self->added_ = result->added;
    const QString quoted = QString::fromStdString(name);
    if (result->added) {
      if (result->namedRecord && services.clearDeviceList) services.clearDeviceList();
      if (services.refreshDeviceList) services.refreshDeviceList();
    }
    if (!services.tellResult) return;
    const QString text = result->added       ? tr("\"%1\" added to the network").arg(quoted)
                         : result->cancelled ? tr("Adding \"%1\" cancelled").arg(quoted)
                                             : tr("No device was added");
    services.tellResult(text.toStdString());
  };
  // HomePlug 1.0 and Turbo try several password forms: Cancel between two.
  services_.runner->start({kAddDeviceOperation, kind != Family::Av, parentWidget()}, work, done);
}

}  // namespace corvane::security
