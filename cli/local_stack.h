#pragma once
// The stack a command that works on the local adapter uses: the opened
// cards, the message layer and discovery, which finds the local device (its
// database is never loaded or saved).
#include "cli/cli_context.h"
#include "discovery/discovery.h"
#include "link/adapter_table.h"
#include "link/device_lock.h"
#include "mme/message_layer.h"
#include "platform/user_interface.h"
#include "store/database.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/upgrade_services.h"

namespace corvane::cli {

struct LocalStack {
  LocalStack(CliContext& context, UserInterface& ui)
      : link(context.backend(), context.clock()), layer(link), database({}, ui),
        discovery(link, layer, database, lock), device(discovery) {}
  link::Link link;
  mme::MessageLayer layer;
  store::DeviceDatabase database;
  link::DeviceLock lock;  // held while discovery detects
  discovery::Discovery discovery;
  upgrade::DiscoveryLocalDevice device;
};

// Detects the family's local devices and makes the first card that has one current.
bool findLocalDevice(LocalStack& stack, upgrade::LocalFamily family);

// Opens the cards and finds an AV local device; false after an error message.
bool startAvStack(CliContext& context, LocalStack& stack, const char* command);

}  // namespace corvane::cli
