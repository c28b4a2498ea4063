/*
 * Opens the cards for a command and picks the local adapter it works on: startAvStack() calls
 * findLocalDevice(), which detects under the stack's lock and leaves the matching card current in
 * discovery.
 */
#include "cli/local_stack.h"

#include <mutex>
#include <string>

namespace corvane::cli {

bool findLocalDevice(LocalStack& stack, upgrade::LocalFamily family) {
  std::lock_guard lock(stack.lock);
  discovery::Discovery& d = stack.discovery;
  const bool av = family == upgrade::LocalFamily::Av;
  const bool found = av ? d.detectAvLocalDevices() : d.detectTurboLocalDevices();
  const std::int32_t type = av ? discovery::kTypeAv : discovery::kTypeTurbo;
  for (int card = 0; found && card < stack.link.adapterCount(); ++card) {
    // Presence alone is not enough: a card whose device is of the other family is passed over.
    if (d.localDevice(card).present && d.localDevice(card).deviceType == type) {
      d.setCurrentCard(card);
      return true;
    }
  }
  return false;
}

bool startAvStack(CliContext& context, LocalStack& stack, const char* command) {
  if (!context.openCards(stack.link)) return false;
  if (findLocalDevice(stack, upgrade::LocalFamily::Av)) return true;
  context.error(std::string(command) + ": no HomePlug AV adapter answered on any card");
  return false;
}

}  // namespace corvane::cli
