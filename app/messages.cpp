// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/messages.h"

#include <unistd.h>

#include <climits>

#include "platform/translatable.h"

namespace corvane::app {

// Composes the texts start-up shows and finds the program's own path. Each text function hands
// composedText a translatable template with numbered places and, separately, the parts that fill
// them. currentProgramPath asks the kernel through /proc and falls back to a bare name.
std::string alreadyRunningText(const std::string& programTitle) {
  // The title is a part, never the template: the maker's title may hold a '%'.
  return composedText(CORVANE_TEXT("%1 is already running.\nOnly one copy can run at a time."), {programTitle});
}

std::string captureNotPermittedText(const std::string& programTitle, const link::PermissionAdvice& advice) {
  return composedText(CORVANE_TEXT("%1 cannot open the network cards: capturing raw frames is not permitted for "
                                   "this user, so no powerline device can be found.\n\n%2"),
                      {programTitle, link::permissionFixText(advice)});
}


std::string unknownScenarioText(const std::string& scenario, const std::vector<std::string>& knownScenarios) {
  // With no names to list, a shorter text avoids a closing sentence with an empty list.
  if (knownScenarios.empty())
    return composedText(CORVANE_TEXT("Unknown scenario \"%1\": there is no simulated network of that name."),
                        {scenario});
  std::string known;
  // The separator goes before every name but the first: home and office give "home office".
  for (const std::string& name : knownScenarios) known += (known.empty() ? "" : " ") + name;
  return composedText(CORVANE_TEXT("Unknown scenario \"%1\": there is no simulated network of that name, nor a "
                                   "readable scenario file.\nThe simulated networks are: %2."),
                      {scenario, known});
}

std::string currentProgramPath() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "corvane";
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace corvane::app
