// SPDX-License-Identifier: GPL-3.0-or-later
// report [--out FILE]: finds the local devices, scans each card that has
// one for a cycle as scan does, and writes the diagnostics report to FILE
// or to standard output. Device passwords are masked; keys and private
// network names are left out.
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "app/messages.h"
#include "app/stream_user_interface.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/scan_run.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/discovery_input.h"
#include "platform/atomic_file.h"
#include "platform/terminal_text.h"
#include "store/preferences.h"

namespace corvane::cli {

namespace {

constexpr int kReportCycles = 1;

// As the Main page lists them: every present device with a record was seen
// now, in the current card's network.
void markPresentDevicesSeen(ScanRun& run, std::int64_t now) {
  const discovery::CardNetwork& card = run.discovery().currentNetwork();
  for (const discovery::RemoteDevice& slot : card.remotes) {
    if (!slot.present || slot.mac == kZeroMac || slot.mac == card.localMac) continue;
    store::DeviceRecord* record = run.database().recordAt(run.database().findRecordByMac(slot.mac));
    if (!record) continue;
    discovery::setFixedText(record->recordNetworkName, discovery::fixedText(card.networkName));
    record->lastSeenTime = now;
  }
}

}  // namespace

int runReport(CliContext& context, Arguments& args) {
  const std::optional<std::string> outPath = args.value("--out");
  if (!context.finishArguments(args, "report")) return kExitUsage;
  const store::Preferences preferences = context.loadPreferences();
  ScanRun run(context, preferences);
  const ScanRun::Result result = run.scan(kReportCycles);
  if (result == ScanRun::Result::CardsFailed) return kExitFailure;
  if (result == ScanRun::Result::NotPermitted) return kExitNoPermission;
  if (result == ScanRun::Result::NoLocalDevice) context.error("no powerline adapter answered on any card");

  app::StreamUserInterface ui;
  diagnostics::DiagnosticsServices services;
  services.gather = [&] {
    return diagnostics::reportInputOf(run.discovery(), run.link(), run.database(), run.vendors(), preferences);
  };
  services.lock = &run.lock();
  diagnostics::Diagnostics report(services, diagnostics::currentHostInfo(app::currentProgramPath()), ui);
  // Device texts in the report are shown escaped, never obeyed by a terminal that shows the file.
  const std::string text = run.call([&] {
    markPresentDevicesSeen(run, static_cast<std::int64_t>(std::time(nullptr)));
    return escapeControlCharacters(report.reportText().value_or(""));
  });
  const bool saved = run.finish();

  if (!outPath) {
    context.out() << text << (text.ends_with('\n') ? "" : "\n");
    return saved ? kExitOk : kExitNotSaved;
  }
  switch (writeToTarget(*outPath, text)) {
    case TargetWrite::Written: return saved ? kExitOk : kExitNotSaved;
    case TargetWrite::Refused:
      context.error("report: " + *outPath +
                    " is neither a regular file nor a pipe or terminal with a reader; the report is not written");
      return kExitUsage;
    case TargetWrite::Failed: break;
  }
  context.error("report: the report could not be written to " + *outPath);
  return kExitNotSaved;
}

}  // namespace corvane::cli
