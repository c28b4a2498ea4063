// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device layers behind the pages for one run of the main window: the
// device stack over the session (message layer, discovery with the per-card
// tables, the device database in the working folder, the vendor table, key
// setting and the device worker that runs their exchanges), under the names
// the pages use, and the state the pages share. The GUI makes one after
// start-up; tests make one on a simulated network. No Qt.
#include "app/device_stack.h"
#include "app/device_worker.h"
#include "app/session.h"
#include "discovery/discovery.h"
#include "mme/message_layer.h"
#include "store/database.h"
#include "store/vendor_table.h"
#include "ui/page_state.h"

namespace corvane::ui {

class DeviceCore {
 public:
  // The session must be connected (it has a card table).
  explicit DeviceCore(app::Session& session);
  DeviceCore(const DeviceCore&) = delete;
  DeviceCore& operator=(const DeviceCore&) = delete;

  app::Session& session;
  // Before the stack: the worker's work may reach it until the stack stops.
  SharedPageState shared;
  app::DeviceStack stack;
  store::VendorTable& vendors;
  store::DeviceDatabase& database;
  mme::MessageLayer& layer;
  discovery::Discovery& discovery;
  app::DeviceWorker& worker;
};

}  // namespace corvane::ui
