#include "app/messages.h"

#include <unistd.h>

#include <climits>

namespace corvane::app {

std::string alreadyRunningText(const std::string& programTitle) {
  // Put together, not formatted: the maker's title may hold a '%'.
  return programTitle + " is already running.\nOnly one copy can run at a time.";
}

std::string captureNotPermittedText(const std::string& programTitle, const link::PermissionAdvice& advice) {
  return programTitle +
         " cannot open the network cards: capturing raw frames is not permitted for this user, "
         "so no powerline device can be found.\n\n" +
         link::permissionFixText(advice);
}


std::string unknownScenarioText(const std::string& scenario, const std::vector<std::string>& knownScenarios) {
  std::string text = "Unknown scenario \"" + scenario + "\": there is no simulated network of that name";
  if (knownScenarios.empty()) return text + ".";
  text += ", nor a readable scenario file.\nThe simulated networks are:";
  for (const std::string& name : knownScenarios) text += " " + name;
  return text + ".";
}

std::string currentProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "corvane";
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace corvane::app
