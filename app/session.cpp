// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"
#include "platform/captions.h"

#include <cstdio>
#include <mutex>

#include "app/messages.h"
#include "link/pcap_backend.h"

namespace corvane::app {

// Assembles the running program's parts from the options, with injected ones taking the place of
// the real ones. The calls depend on each other: loadPreferences reads from the folder that
// resolveFolders found, and openCardsAndCheckPermission needs the link that connectBackend makes.
Session::Session(SessionOptions options, UserInterface& ui)
    : options_(std::move(options)), ui_(&ui), clock_(std::move(options_.clock)) {
  // clock_ was moved out of options_, which is declared first and so already built; options_.clock
  // is null from here on.
  if (!clock_) clock_ = std::make_unique<SystemClock>();
  if (options_.programPath.empty()) options_.programPath = currentProgramPath();
}

Session::~Session() = default;

void Session::resolveFolders() {
  // The app:: prefix is needed because this member hides the free function of the same name.
  folders_ = options_.workingFolder ? app::resolveFolders(*options_.workingFolder)
                                    : resolveFoldersFromCurrent();
}

void Session::loadPreferences() {
  std::vector<std::string> notes;
  preferences_ = store::loadPreferences(folders_.workingFolder, &notes);
  for (const std::string& note : notes) ui_->messageBox(note, kCaptionAttention, MessageIcon::Warning);
  autoScan_.setAutoScan(preferences_.autoScan != 0);
}

SingleCopyLock::Result Session::claimSingleCopy() {
  std::string error;
  const auto result = singleCopy_.acquire(options_.lockPath.value_or(defaultLockPath()), error);
  if (result == SingleCopyLock::Result::Unavailable)
    std::fprintf(stderr, "corvane: cannot check for another running copy (%s); starting anyway\n",
                 error.c_str());
  return result;
}

bool Session::connectBackend() {
  // An injected backend wins over a scenario, and a scenario over the real cards. A scenario
  // without a simulatorFactory leaves backend_ null, so the result is false.
  if (options_.backend) {
    backend_ = std::move(options_.backend);
  } else if (options_.simulateScenario) {
    if (options_.simulatorFactory) backend_ = options_.simulatorFactory(*options_.simulateScenario, *clock_);
  } else {
    backend_ = std::make_unique<link::PcapBackend>();
  }
  if (!backend_) return false;
  link_ = std::make_unique<link::Link>(*backend_, *clock_);
  return true;
}

link::PermissionAdvice Session::permissionAdvice() const {
  if (options_.permissionAdvice) return *options_.permissionAdvice;
  link::PermissionAdvice advice;
  advice.programPath = options_.programPath;
  return advice;
}

bool Session::openCardsAndCheckPermission() {
  if (!link_) return false;
  // One hold covers both opening and asking, so no other holder of the lock gets in between.
  std::lock_guard hold(deviceLock_);
  link_->openAllCards();
  return link_->captureNotPermitted();
}

}  // namespace corvane::app
