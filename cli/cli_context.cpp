// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_context.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/commands.h"
#include "app/folders.h"
#include "platform/translatable.h"

namespace corvane::cli {

namespace {

// Shows the program only the card that --card names.
class SelectedCardBackend final : public link::CaptureBackend {
 public:
  // Takes over the wrapped backend, which must not be null: the methods below use it without a
  // check.
  SelectedCardBackend(std::unique_ptr<link::CaptureBackend> inner, std::string card)
      : inner_(std::move(inner)), card_(std::move(card)) {}

  bool listDevices(std::vector<link::CaptureDevice>& devices, std::string& error) override {
    // Listing into a local vector leaves the caller's list untouched when the inner listing fails.
    std::vector<link::CaptureDevice> all;
    if (!inner_->listDevices(all, error)) return false;
    devices.clear();
    for (auto& device : all)
      if (device.name == card_) devices.push_back(std::move(device));
    // No match still counts as a successful listing, with an empty list. CliContext::openCards
    // relies on this to tell a wrong --card name from a failed listing.
    return true;
  }
  // Only the listing is filtered; this call and the ones below pass on whatever name or handles
  // they are given.
  bool queryMac(const std::string& name, Mac& mac) override { return inner_->queryMac(name, mac); }
  std::unique_ptr<link::RawHandle> open(const std::string& name, const link::OpenParams& params,
                                        link::OpenError& error) override {
    return inner_->open(name, params, error);
  }
  link::FrameWait waitForFrames(std::span<link::RawHandle* const> handles, Clock& clock,
                                std::uint64_t deadlineMs) override {
    return inner_->waitForFrames(handles, clock, deadlineMs);
  }

 private:
  std::unique_ptr<link::CaptureBackend> inner_;
  std::string card_;
};

// CORVANE_WORKDIR, else the per-user folder the GUI uses, made ready.
std::optional<std::string> defaultWorkingFolder(const std::string& programPath, std::string& problem) {
  // A variable that is set but empty counts as not set.
  if (const char* chosen = std::getenv("CORVANE_WORKDIR"); chosen && *chosen) return std::string(chosen);
  return app::prepareUserWorkingFolder(app::installedMakerFolder(programPath), app::installedToolkitFolder(programPath),
                                       problem);
}

}  // namespace

SimulatedBackendFactory& simulatedBackendFactory() {
  // Being local to the function, the factory is built on the first call, so code that runs during
  // static initialization can already assign to it.
  static SimulatedBackendFactory factory;
  return factory;
}

CliContext::CliContext(GlobalOptions options, std::string programPath, std::ostream& out, std::ostream& err,
                       Clock& clock)
    : options_(std::move(options)), programPath_(std::move(programPath)), out_(out), err_(err), clock_(clock) {}

// Settles the folder first, then capabilities, then the simulated backend. For the machine's own
// cards it leaves backend_ null, and backend() does the setup on first use.
int CliContext::prepare(bool usesCards) {
  std::error_code ec;
  if (options_.workdir) {
    workdir_ = std::filesystem::absolute(*options_.workdir, ec);
  } else if (!usesCards) {
    workdir_ = std::filesystem::current_path(ec);  // never written: the command keeps no files
  } else {
    std::string problem;
    const std::optional<std::string> folder = defaultWorkingFolder(programPath_, problem);
    if (!folder) {
      error(problem);
      return kExitFailure;
    }
    workdir_ = *folder;
  }
  // ec still holds a failure from absolute or current_path and must be tested first, because
  // is_directory overwrites it. The message quotes the folder as the user typed it, or else the
  // path that was worked out.
  if (ec || !std::filesystem::is_directory(workdir_, ec)) {
    error("the working folder \"" + options_.workdir.value_or(workdir_.string()) + "\" is not a folder");
    return kExitUsage;
  }
  // Neither case needs to capture, so the capabilities go before any scenario is built. For real
  // cards the decision waits until backend() knows how they are reached.
  if (options_.simulate || !usesCards) link::dropCapabilities("corvane-cli");
  if (options_.simulate) {
    const SimulatedBackendFactory& factory = simulatedBackendFactory();
    // An empty factory gives null as well and so ends in the same message as an unknown scenario.
    backend_ = factory ? factory(*options_.simulate, clock_) : nullptr;
    if (!backend_) {
      error("unknown scenario \"" + *options_.simulate + "\"");
      return kExitUsage;
    }
    if (options_.card) backend_ = std::make_unique<SelectedCardBackend>(std::move(backend_), *options_.card);
  }
  return kExitOk;
}

store::Preferences CliContext::loadPreferences() {
  std::vector<std::string> notes;
  store::Preferences preferences = store::loadPreferences(workdir_.string(), &notes);
  // Notes are only reported; the preferences are returned in either case.
  for (const std::string& note : notes) error(note);
  return preferences;
}

link::CaptureBackend& CliContext::backend() {
  if (!backend_) {
    // Runs once, since later calls find backend_ set. The rest of capture_ is kept because
    // explainCapturePermission prints its advice.
    capture_ = link::setUpCapture(programPath_);
    if (!capture_.keepCapabilities) link::dropCapabilities("corvane-cli");
    backend_ = std::move(capture_.backend);
    if (options_.card) backend_ = std::make_unique<SelectedCardBackend>(std::move(backend_), *options_.card);
  }
  return *backend_;
}

void CliContext::error(std::string_view text) { err_ << "corvane-cli: " << text << "\n"; }

// Call it after the command has taken its own options, as what is still left in args is what gets
// judged.
bool CliContext::finishArguments(const Arguments& args, std::string_view command) {
  std::string problem;
  if (args.finish(problem)) return true;
  err_ << "corvane-cli " << command << ": " << problem << " (see corvane-cli " << command << " --help)\n";
  return false;
}

bool CliContext::openCards(link::Link& link) {
  // The return value is dropped because the checks below read the exact reason from the link.
  link.openAllCards();
  if (link.listingFailed()) {
    error("cannot list the network cards: " + link.errorText());
    return false;
  }
  if (options_.card && link.adapterCount() == 0) {
    error("there is no Ethernet card named \"" + *options_.card + "\"");
    return false;
  }
  // Missing permission is not a failure here: the caller can still show the cards and then ask
  // captureNotPermitted(), as runCards does for its exit code.
  captureNotPermitted_ = link.captureNotPermitted();
  if (captureNotPermitted_) explainCapturePermission();
  return true;
}

void CliContext::explainCapturePermission() {
  if (permissionExplained_) return;
  permissionExplained_ = true;
  err_ << "corvane-cli: this user may not capture on the network cards, so no card could be opened.\n"
       << shownText(link::permissionFixText(capture_.advice)) << "\n";
}

}  // namespace corvane::cli
