// SPDX-License-Identifier: GPL-3.0-or-later
#include "security/membership_gui.h"

#include <QTreeWidgetItem>
#include <optional>

#include "security/add_device_dialog.h"
#include "security/password_dialog.h"
#include "security/privacy_page.h"
#include "ui/device_lists.h"
#include "ui/main_page.h"
#include "ui/remote_rows.h"

namespace corvane::security {

namespace {

// The first selected row of the remote list, as the list shows it.
std::optional<SelectedDevice> selectedDevice(const ui::RemoteDeviceList& list) {
  // topLevelItem gives null for a row that does not exist, and that becomes an empty result
  // instead of a device with empty texts.
  const QTreeWidgetItem* item = list.topLevelItem(list.firstSelectedRow());
  if (!item) return std::nullopt;
  // The column constants go through sectionOfColumn first, so the list decides which section holds
  // the name and which the MAC.
  return SelectedDevice{item->text(list.sectionOfColumn(ui::kNameColumn)).toStdString(),
                        item->text(list.sectionOfColumn(ui::kMacColumn)).toStdString()};
}

}  // namespace

MembershipGui::MembershipGui(app::Session& session, ui::DeviceCore& core)
    : session_(session),
      core_(core),
      keys_(core.stack.keys),
      workflow_{keys_, core.database, session.ui(), {}},
      runner_(core.worker, session.ui()) {}

MembershipGui::~MembershipGui() {
  if (runner_.running()) keys_.halt();
}

app::PageFactory MembershipGui::privacyPageFactory(
    std::function<void()> networkChangeRefresh,
    std::function<std::shared_ptr<const discovery::ScanSnapshot>()> snapshot) {
  return [this, networkChangeRefresh = std::move(networkChangeRefresh),
          snapshot = std::move(snapshot)](QWidget* parent) -> app::Page* {
    PrivacyPageServices services;
    services.keys = &keys_;
    services.database = &core_.database;
    services.ui = &session_.ui();
    services.runner = &runner_;
    services.tellResult = [this](const std::string& result) { core_.shared.tellResult(result); };
    services.setAutoScan = [this](bool on) { return session_.autoScan().setAutoScan(on); };
    services.networkChangeRefresh = networkChangeRefresh;
    services.snapshot = snapshot;
    return new PrivacyPage(std::move(services), parent);
  };
}

DeviceDialogServices MembershipGui::dialogServices(ui::MainPage& page) {
  DeviceDialogServices services;
  services.flow = &workflow_;
  services.runner = &runner_;
  services.snapshot = [&page]() -> std::shared_ptr<const discovery::ScanSnapshot> { return page.snapshot(); };
  services.tellResult = [this](const std::string& result) { core_.shared.tellResult(result); };
  services.setAutoScan = [this](bool on) { return session_.autoScan().setAutoScan(on); };
  ui::RemoteDeviceList* list = page.remoteList();
  // The list draws the records from the page's snapshots: the next one holds the password.
  services.showStoredPassword = [&page](const std::string&) { page.refreshDeviceViews(); };
  services.clearDeviceList = [list] { list->clearRemoteList(); };
  services.refreshDeviceList = [&page] { page.refreshDeviceViews(); };
  return services;
}

void MembershipGui::openPasswordDialog(ui::MainPage& page) {
  PasswordDialog::run(dialogServices(page), selectedDevice(*page.remoteList()), &page);
}

void MembershipGui::openAddDeviceDialog(ui::MainPage& page) { AddDeviceDialog::run(dialogServices(page), &page); }

}  // namespace corvane::security
