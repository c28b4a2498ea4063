// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The QoS page: rules that give a host's traffic a priority on the powerline
// network, by IPv4 or MAC address, sent to the stations through the Toolkit
// programs. The widgets live here; what they do is QosEngine's. The tool
// runs and the address resolution (the refresh after creation, a confirmed
// IP rule's row, Apply) run on the device worker, the page Busy meanwhile.
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/device_worker.h"
#include "app/main_window.h"
#include "app/page.h"
#include "app/session.h"
#include "diagnostics/host_macs.h"
#include "qos/qos_engine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace corvane::qos {

struct QosPageOptions {
  std::chrono::milliseconds toolTimeLimit = kDefaultProcessTimeLimit;
  diagnostics::LocalDevicePresent localPresent;  // unset: every card with an address
  // Runs the tools and the address resolution (the program's device
  // worker); null: the page makes a worker of its own.
  app::DeviceWorker* worker = nullptr;
};

class QosPage final : public app::Page, private QosProgress {
  Q_OBJECT
 public:
  QosPage(app::Session& session, QWidget* parent = nullptr, QosPageOptions options = {});
  ~QosPage() override;

  // Only while nothing runs on the worker (timerPending() false).
  QosEngine& engine() { return *engine_; }
  PageMode pageMode() const { return mode_; }
  // The one-time refresh, an address resolution or an Apply is still to
  // run or runs on the worker.
  bool timerPending() const { return startupTimer_.isActive() || applyTimer_.isActive() || working_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void setupRuleListColumns(QTreeWidget* list, RuleKind kind);
  struct Rows {
    std::vector<RuleRow> ip;
    std::vector<RuleRow> mac;
  };
  // The rows with their addresses resolved; on the worker.
  static Rows rowsOf(QosEngine& engine);
  void fillRuleLists(const Rows& rows);
  // Runs `work` with the engine on the worker and then `done` here; the
  // page stays Busy meanwhile and the engine is not touched here. As a user
  // operation (`operation` names it) it is refused with the busy box while
  // another one runs: false then.
  bool runOnWorker(const QString& operation, std::function<void(QosEngine&)> work, std::function<void()> done);
  void addMacRuleRow(const QString& address, const QString& code);
  void setPageMode(PageMode mode);
  void showSelectedRule(RuleKind kind);
  QTreeWidget* listOf(RuleKind kind) const;
  QString addressBoxText(RuleKind kind) const;
  QString selectedCode() const;

  void onStartupTimer();
  void onApplyTimer();
  void onRuleModeClicked(RuleKind kind);
  void onConfirm();
  void onDelete();
  void onApply();

  // QosProgress
  void stepProgress() override;
  void setProgressPosition(int position) override;
  void setStatusText(const std::string& text) override;

  class Relay;
  app::Session& session_;
  // Shared with the work on the worker, which may outlive the page: the
  // engine's progress brought to this thread, and the engine.
  std::shared_ptr<Relay> relay_;
  std::shared_ptr<QosEngine> engine_;
  std::unique_ptr<app::DeviceWorker> ownWorker_;
  app::DeviceWorker* worker_ = nullptr;
  bool working_ = false;
  PageMode mode_ = PageMode::View;
  bool columnsSized_ = false;
  QTimer startupTimer_;  // timer 1: the one refresh after creation
  QTimer applyTimer_;    // timer 10: Apply's tool runs

  QLabel* hostMacText_ = nullptr;
  QRadioButton* setByIp_ = nullptr;
  QRadioButton* setByMac_ = nullptr;
  QLabel* statusText_ = nullptr;
  QTreeWidget* ipList_ = nullptr;
  QTreeWidget* macList_ = nullptr;
  QLabel* ipLabel_ = nullptr;
  QLineEdit* ipBox_ = nullptr;
  QLabel* macLabel_ = nullptr;
  QLineEdit* macBox_ = nullptr;
  QComboBox* priorityBox_ = nullptr;
  QPushButton* addModify_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* apply_ = nullptr;
};

// The factory that the main window's QoS tab takes.
app::PageFactory qosPageFactory(app::Session& session, QosPageOptions options = {});

}  // namespace corvane::qos
