// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/diagnostics.h"

#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/atomic_file.h"
#include "store/database.h"

namespace corvane::diagnostics {

Diagnostics::Diagnostics(DiagnosticsServices services, HostInfo host, UserInterface& ui)
    : services_(std::move(services)), host_(std::move(host)), ui_(ui) {}

// Never waits: when the lock is held elsewhere, work is skipped and the caller decides whether to
// say so. With no lock set, work runs directly.
bool Diagnostics::withLock(const std::function<void()>& work) {
  if (!services_.lock) {
    work();
    return true;
  }
  std::unique_lock hold(*services_.lock, std::try_to_lock);
  if (!hold.owns_lock()) return false;
  work();
  return true;
}

bool Diagnostics::withLockOrTell(const std::function<void()>& work) {
  if (withLock(work)) return true;
  ui_.messageBox(kBusyText, kAttentionCaption, MessageIcon::Warning);
  return false;
}

std::int64_t Diagnostics::now() const {
  return services_.now ? services_.now() : static_cast<std::int64_t>(std::time(nullptr));
}

void Diagnostics::fillDiagnosticsLists() {
  if (!services_.gather) return;
  ListSink sink;
  // Input is gathered and turned into rows under one hold of the lock. showLists runs after
  // release, so the page does not fill its widgets with the lock held.
  const bool built = withLock([&] {
    ReportInput input = services_.gather();
    hostMacList_ = buildReport(input, host_, sink);
  });
  if (built && showLists) showLists(sink.lists());
}

// Takes no lock itself: both callers run it inside withLock() or withLockOrTell().
std::string Diagnostics::buildReportText() {
  if (!services_.gather) return {};
  ReportInput input = services_.gather();
  // The namespace is spelled out because the member reportText() would hide the free function.
  return diagnostics::reportText(input, host_, now(), &hostMacList_);
}

std::optional<std::string> Diagnostics::reportText() {
  std::string text;
  // Nothing means the lock was busy; an empty text means no gather service is set.
  if (!withLock([&] { text = buildReportText(); })) return std::nullopt;
  return text;
}

bool Diagnostics::writeDiagnosticsReport(const std::string& path) {
  std::string text;
  if (!withLockOrTell([&] { text = buildReportText(); })) return false;
  return writeReportText(path, text);
}

bool Diagnostics::writeReportText(const std::string& path, const std::string& text) {
  // Passwords are masked and keys left out, so the report needs no owner-only mode.
  return writeFileAtomically(path, text);
}

std::function<BuiltReport()> Diagnostics::reportJob() const {
  return [gather = services_.gather, lock = services_.lock, host = host_, when = now()] {
    BuiltReport built;
    if (!gather) return built;
    std::unique_lock<link::DeviceLock> hold;
    if (lock) hold = std::unique_lock(*lock);
    ReportInput input = gather();
    built.text = diagnostics::reportText(input, host, when, &built.hostMacs);
    return built;
  };
}

std::optional<std::string> Diagnostics::chooseReportFile() { return ui_.saveFileDialog(kReportFilter, ""); }

void Diagnostics::saveReport() {
  if (const std::optional<std::string> path = chooseReportFile()) writeDiagnosticsReport(*path);
}

namespace {

std::string printPath(const std::string& folder) {
  return (std::filesystem::path(folder.empty() ? "." : folder) / kPrintFileName).string();
}

}  // namespace

void Diagnostics::printReport(const std::string& folder) {
  const std::string path = printPath(folder);
  // A report that cannot be written leaves the old file to be printed.
  writeDiagnosticsReport(path);
  if (ui_.printTextFile(path) == UserInterface::PrintResult::NoPrinter)
    ui_.messageBox(kInstallPrinterText, kAttentionCaption, MessageIcon::Warning);
}

void Diagnostics::printReportText(const std::string& folder, const std::string& text) {
  const std::string path = printPath(folder);
  writeReportText(path, text);
  if (ui_.printTextFile(path) == UserInterface::PrintResult::NoPrinter)
    ui_.messageBox(kInstallPrinterText, kAttentionCaption, MessageIcon::Warning);
}

DeleteOutcome Diagnostics::deleteHistoryDevice(const std::optional<std::string>& selectedMacText) {
  if (!selectedMacText) {
    ui_.messageBox(kSelectDeviceText, kAttentionCaption, MessageIcon::Warning);
    return DeleteOutcome::NoSelection;
  }
  if (!services_.gather || !services_.deleteRecord) return DeleteOutcome::NoRecord;
  // Stands if the lock is busy, since the lambda that replaces it never runs.
  DeleteOutcome outcome = DeleteOutcome::Busy;
  withLockOrTell([&] {
    const ReportInput input = services_.gather();
    // Record indexes start at 1, so 0 means not found.
    const int index = input.database ? input.database->findRecordByMacText(*selectedMacText) : 0;
    const store::DeviceRecord* record = index ? recordOf(*input.database, index) : nullptr;
    if (!record) {
      outcome = DeleteOutcome::NoRecord;
      return;
    }
    // Asked with the lock still held, so the index found above still names the same record when
    // deleteRecord() gets it. A record with no password is deleted without a question.
    if (!discovery::fixedText(record->devicePassword).empty() &&
        ui_.messageBox(kDeletePasswordText, kAttentionCaption, MessageIcon::None, MessageButtons::YesNo) !=
            MessageAnswer::Yes) {
      outcome = DeleteOutcome::Kept;
      return;
    }
    services_.deleteRecord(index);
    outcome = DeleteOutcome::Deleted;
  });
  // Runs after the lock is released, because fillDiagnosticsLists() tries to take it itself.
  if (outcome == DeleteOutcome::Deleted) fillDiagnosticsLists();
  return outcome;
}

}  // namespace corvane::diagnostics
