#include "cli/local_stack.h"

#include <mutex>
#include <string>

namespace corvane::cli {

bool findLocalDevice(LocalStack& stack, upgrade::LocalFamily family) {
  std::lock_guard lock(stack.lock);
  discovery::Discovery& d = stack.discovery;
  const bool av = family == upgrade::LocalFamily::Av;
  if (!(av ? d.detectAvLocalDevices() : d.detectTurboLocalDevices())) return false;
  const int card = stack.firstCardWithLocalDevice(av ? discovery::kTypeAv : discovery::kTypeTurbo);
  if (card < 0) return false;
  d.setCurrentCard(card);
  return true;
}

bool startAvStack(CliContext& context, LocalStack& stack, const char* command) {
  if (!context.openCards(stack.link)) return false;
  if (findLocalDevice(stack, upgrade::LocalFamily::Av)) return true;
  context.error(std::string(command) + ": no HomePlug AV adapter answered on any card");
  return false;
}

}  // namespace corvane::cli
