// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A remote list over a card table and a device database made by the test
// (as a snapshot holds them: the list only reads them).
#include <QDir>
#include <QHeaderView>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "discovery/remote_records.h"
#include "platform/mac.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"
#include "store/preferences.h"
#include "store/vendor_table.h"
#include "ui/device_lists.h"
#include "ui/quality_labels.h"

namespace corvane::test {

// The list's clock callback returns this constant, so nothing the list derives from the current
// time can differ between runs.
inline constexpr std::int64_t kNow = 1'700'000'000;

// Addresses differ in the last byte alone, so mac(0x11) prints as 00:B0:52:00:00:11 and sorting by
// address follows the argument.
inline Mac mac(std::uint8_t last) { return Mac{0x00, 0xB0, 0x52, 0x00, 0x00, last}; }

class ListFixture {
 public:
  ListFixture() : database(folder.filePath("Corvane Utility.data").toStdString(), ui) {
    discovery::setFixedText(card.networkName, "HomePlugAV");
    card.localPresent = 1;
    card.localMac = mac(0x01);
  }

  // Set the preferences before this call and call it before refresh() or column(), which use the
  // list unchecked. A second call destroys the earlier list and leaves references to it dangling.
  ui::RemoteDeviceList& makeList() {
    quality.setupQualityLabels(preferences.qualityStyle);
    list = std::make_unique<ui::RemoteDeviceList>(ui::RemoteListContext{
        vendors, preferences, quality, QString(CORVANE_SOURCE_DIR) + "/data", [] { return kNow; }});
    list->resize(800, 300);
    return *list;
  }

  // Fills a slot without a bounds check and touches only these fields. With present false the slot
  // keeps its address and rate but counts as dropped.
  discovery::RemoteDevice& device(int slot, const Mac& address, std::int32_t type, double rate,
                                  bool present = true) {
    auto& d = card.remotes[static_cast<std::size_t>(slot)];
    d.mac = address;
    d.remoteType = type;
    d.present = present ? 1 : 0;
    d.rates.currentMbps = rate;
    // Marks the rate as new, so that the next refresh has a reason to draw it.
    d.rates.rateChanged = 1;
    return d;
  }

  int record(const std::string& name, const Mac& address, const std::string& password = "") {
    store::DeviceRecord r;
    discovery::setFixedText(r.recordName, name);
    r.recordMac = address;
    discovery::setFixedText(r.devicePassword, password);
    return database.appendRecord(r);
  }

  void refresh() { list->refreshRemoteList(card, card.localMac, database); }

  // The texts of one column (by column number), top to bottom.
  QStringList column(int number) const {
    QStringList texts;
    const int section = list->sectionOfColumn(number);
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      texts << list->topLevelItem(row)->text(section);
    return texts;
  }

  // Declaration order matters: the database is constructed from the folder's path and ui, and the
  // list, declared last, is destroyed before everything it was built on.
  QTemporaryDir folder;
  ScriptedUserInterface ui;
  store::DeviceDatabase database;
  store::VendorTable vendors;
  store::Preferences preferences = store::defaultPreferences();
  ui::QualityLabels quality;
  discovery::CardNetwork card;
  std::unique_ptr<ui::RemoteDeviceList> list;
};

}  // namespace corvane::test
