// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Diagnostics page: the system information list (this computer and the
// powerline adapter on each card), the remote device history with its
// Delete button, and Save Report and Print Report. Automatic scanning is
// paused while the page is shown, so the lists show the devices as they
// were when it was opened; every repaint builds them again.
//
// Save Report and Print Report build the report on the device worker, with
// the page's buttons disabled and "Building the report..." shown meanwhile;
// the file is written and printed here when it is back.
#include <optional>
#include <string>

#include "app/auto_scan.h"
#include "app/device_worker.h"
#include "app/main_window.h"
#include "app/page.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/report_sink.h"
#include "store/preferences.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace corvane::diagnostics {

inline constexpr char kSystemColumn[] = "System Information";
inline constexpr int kSystemColumnWidth = 520;
inline constexpr char kHistoryLabel[] =
    QT_TRANSLATE_NOOP("corvane::diagnostics::DiagnosticsPage", "Remote device &history (log)");
inline constexpr int kHistoryMacColumn = 1;
inline constexpr int kMacTextMax = 79;  // what a row's MAC cell gives at most

struct DiagnosticsPageContext {
  Diagnostics& diagnostics;
  app::AutoScanSwitch& autoScan;
  const store::Preferences& preferences;
  std::string reportFolder;  // where "diagnostics.txt" is written for printing
  // Builds the report for Save and Print; null: built on this thread.
  app::DeviceWorker* worker = nullptr;
};

class DiagnosticsPage final : public app::Page {
  Q_OBJECT
 public:
  explicit DiagnosticsPage(DiagnosticsPageContext context, QWidget* parent = nullptr);
  ~DiagnosticsPage() override;

  void onActivated() override;
  void onDeactivated() override;

  // The lists as the builder gave them; unchanged lists keep rows and selection.
  void showLists(const ReportLists& lists);
  // The MAC text of the selected history row, or nothing.
  std::optional<std::string> selectedRowMacText() const;

  QTreeWidget* systemList() const { return systemList_; }
  QTreeWidget* historyList() const { return historyList_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* printButton() const { return print_; }
  QLabel* busyLabel() const { return busy_; }
  // A report is being built on the worker.
  bool buildingReport() const { return building_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void buildControls();
  void deleteClicked();
  void saveClicked();
  void printClicked();
  // Builds the report on the worker, then hands its text to `use` here.
  void buildReport(std::function<void(const std::string& text)> use);
  void setBuilding(bool building);

  DiagnosticsPageContext context_;
  ReportLists shown_;
  bool fillQueued_ = false;
  bool savedScanState_ = true;  // automatic scanning as it was before the page was shown
  QTreeWidget* systemList_ = nullptr;
  QTreeWidget* historyList_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* print_ = nullptr;
  QLabel* busy_ = nullptr;
  bool building_ = false;
  std::shared_ptr<app::OperationControl> operation_;
};

// The Diagnostics tab of the main window; the context's references must
// outlive the window.
app::PageFactory diagnosticsPageFactory(DiagnosticsPageContext context);

}  // namespace corvane::diagnostics
