// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The diagnostics of one running program: the builder's runs for the
// Diagnostics page's lists and for report files, hostMacList (the QoS page
// shows its first entry), saving and printing the report, and forgetting a
// device of the remote device history. No Qt; the page shows the lists.
#include "platform/translatable.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/host_info.h"
#include "diagnostics/report_builder.h"
#include "diagnostics/report_sink.h"
#include "link/device_lock.h"
#include "platform/user_interface.h"

namespace corvane::diagnostics {

inline constexpr char kPrintFileName[] = "diagnostics.txt";
inline constexpr char kAttentionCaption[] = CORVANE_TEXT("Attention!");
inline constexpr char kInstallPrinterText[] =
    CORVANE_TEXT("Before you can perform printer-related tasks such as page setup or printing a document, you need to "
    "install a printer.");
inline constexpr char kSelectDeviceText[] = CORVANE_TEXT("Please select a device first by clicking on it.");
inline constexpr char kDeletePasswordText[] =
    CORVANE_TEXT("A Password for this device has been entered. \nAre you sure you want to delete it?");
inline constexpr const char* kBusyText = link::kDeviceBusyText;

// The save dialog's file type.
inline const FileFilter kReportFilter{CORVANE_TEXT("Diagnostics report"), "*.TXT", "TXT"};

enum class DeleteOutcome { NoSelection, NoRecord, Kept, Deleted, Busy };

// A report built away from the user-interface thread: its whole text and
// the host MAC list it gave.
struct BuiltReport {
  std::string text;
  std::vector<std::string> hostMacs;
};

struct DiagnosticsServices {
  // The builder's input as it is now; called with the device lock held.
  std::function<ReportInput()> gather;
  // Deletes a record (1-based index) with its device's slot and Main page row.
  std::function<void(int index)> deleteRecord;
  // Seconds since the epoch; unset: the system's.
  std::function<std::int64_t()> now;
  // Serialises access to the card tables; unset: none needed (tests).
  link::DeviceLock* lock = nullptr;
};

class Diagnostics {
 public:
  Diagnostics(DiagnosticsServices services, HostInfo host, UserInterface& ui);

  // The page's lists; unset while the page does not exist.
  std::function<void(const ReportLists&)> showLists;

  // Runs the builder for the lists and hands them to the page. Without the
  // device lock nothing happens: the next repaint builds them again.
  void fillDiagnosticsLists();
  const std::vector<std::string>& hostMacList() const { return hostMacList_; }

  // The report file's whole text, time and host included; nothing while a
  // worker holds the device lock.
  std::optional<std::string> reportText();
  // Writes the report to a file (replaced as a whole); false when it could not be written.
  bool writeDiagnosticsReport(const std::string& path);
  // The save dialog: the chosen path, or nothing.
  std::optional<std::string> chooseReportFile();
  // Save Report: asks for a file and writes the report there; a file that
  // cannot be written is passed over in silence.
  void saveReport();

  // The report's building as a job for the device worker: it waits for the
  // device lock there, and uses copies of everything but what `gather`
  // reads, so it may outlive this object. Then, on this thread:
  void takeBuiltReport(const BuiltReport& built) { hostMacList_ = built.hostMacs; }
  std::function<BuiltReport()> reportJob() const;
  // The text written to `path`; false when it could not be written.
  static bool writeReportText(const std::string& path, const std::string& text);
  // The refusal while another operation runs.
  void tellBusy() { ui_.messageBox(kBusyText, kAttentionCaption, MessageIcon::Warning); }
  // Print Report with a text built already.
  void printReportText(const std::string& folder, const std::string& text);
  // Print Report: writes "diagnostics.txt" in the folder and prints it on
  // the default printer, or says that a printer must be installed first.
  void printReport(const std::string& folder);

  // Delete: forgets the device of the history row whose MAC text is given
  // (none: no row selected), asking first when it has a password.
  DeleteOutcome deleteHistoryDevice(const std::optional<std::string>& selectedMacText);

  const HostInfo& host() const { return host_; }
  void setHost(HostInfo host) { host_ = std::move(host); }

 private:
  // Runs `work` with the device lock when it is free; false when it is not.
  bool withLock(const std::function<void()>& work);
  bool withLockOrTell(const std::function<void()>& work);
  std::string buildReportText();
  std::int64_t now() const;

  DiagnosticsServices services_;
  HostInfo host_;
  UserInterface& ui_;
  std::vector<std::string> hostMacList_;
};

}  // namespace corvane::diagnostics
