// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device layers behind the pages for one run of the main window: the
// message layer, discovery with the per-card tables, the device database in
// the working folder and the vendor table, wired to the session's automatic
// scanning switch, and the device worker that runs their exchanges. The
// GUI makes one after start-up; tests make one on a simulated network. No Qt.
#include <string>

#include "app/device_worker.h"
#include "app/session.h"
#include "discovery/discovery.h"
#include "mme/message_layer.h"
#include "store/database.h"
#include "store/vendor_table.h"
#include "ui/page_state.h"

namespace corvane::ui {

// "<working folder>/<programTitle>.data"
std::string databasePath(const app::Session& session);

class DeviceCore {
 public:
  // The session must be connected (it has a card table).
  explicit DeviceCore(app::Session& session);
  DeviceCore(const DeviceCore&) = delete;
  DeviceCore& operator=(const DeviceCore&) = delete;

  app::Session& session;
  store::VendorTable vendors;
  store::DeviceDatabase database;
  mme::MessageLayer layer;
  discovery::Discovery discovery;
  SharedPageState shared;
  // Last: it stops, and its work on the members above ends, before they go.
  app::DeviceWorker worker;
};

}  // namespace corvane::ui
