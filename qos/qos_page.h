// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The QoS page: rules that give a host's traffic a priority on the powerline
// network, by IPv4 or MAC address, sent to the stations through the Toolkit
// programs. The widgets live here; what they do is QosEngine's.
#include <QTimer>
#include <chrono>
#include <memory>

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
};

class QosPage final : public app::Page, private QosProgress {
  Q_OBJECT
 public:
  QosPage(app::Session& session, QWidget* parent = nullptr, QosPageOptions options = {});
  ~QosPage() override;

  QosEngine& engine() { return *engine_; }
  PageMode pageMode() const { return mode_; }
  // The one-time refresh or an Apply is still to run.
  bool timerPending() const { return startupTimer_.isActive() || applyTimer_.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildControls();
  void setupRuleListColumns(QTreeWidget* list, RuleKind kind);
  void fillRuleLists();
  void addIpRuleRow(const QString& address, const QString& code);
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

  app::Session& session_;
  std::unique_ptr<QosEngine> engine_;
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
