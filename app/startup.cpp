// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/messages.h"

namespace corvane::app {

int runStartup(Session& session, const WindowRunner& runWindow) {
  session.resolveFolders();
  session.loadPreferences();
  const std::string title = session.preferences().programTitle;

  if (session.claimSingleCopy() == SingleCopyLock::Result::AlreadyRunning) {
    session.ui().messageBox(alreadyRunningText(title), kCaptionAttention, MessageIcon::Error);
    return 0;
  }
  if (!session.connectBackend()) {
    session.ui().messageBox(unknownScenarioText(session.options().simulateScenario.value_or(""),
                                                session.options().knownScenarios),
                            kCaptionError, MessageIcon::Error);
    return 1;
  }
  // Told once here; otherwise every card would just look empty.
  if (session.openCardsAndCheckPermission())
    session.ui().messageBox(captureNotPermittedText(title, session.permissionAdvice()), kCaptionAttention,
                            MessageIcon::Warning);
  if (runWindow) runWindow(session);
  return 0;
}

}  // namespace corvane::app
