#pragma once
// The stack a command that works on the local adapter uses: the device
// stack without a working folder (its database is never loaded or saved,
// no log is kept), and the local device that the upgrade and care workflows
// address. Its device work runs on the stack's worker (call()).
#include "app/device_stack.h"
#include "cli/cli_context.h"
#include "platform/user_interface.h"
#include "upgrade/discovery_local_device.h"
#include "upgrade/upgrade_services.h"

namespace corvane::cli {

struct LocalStack : app::DeviceStack {
  LocalStack(CliContext& context, UserInterface& ui)
      : app::DeviceStack(context.backend(), context.clock(), ui, {}), device(discovery) {}
  upgrade::DiscoveryLocalDevice device;
};

// Detects the family's local devices and makes the first card that has one current.
bool findLocalDevice(LocalStack& stack, upgrade::LocalFamily family);

// Opens the cards and finds an AV local device; false after an error message.
bool startAvStack(CliContext& context, LocalStack& stack, const char* command);

}  // namespace corvane::cli
