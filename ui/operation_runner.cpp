// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/operation_runner.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "security/user_command.h"
#include "ui/translation.h"

namespace corvane::ui {

namespace {

// Runs a long operation on the worker while a modal dialog follows it from the interface thread.
// Both sides hold one OperationControl: the dialog polls it for the current step and passes cancel
// requests through it. The end comes back as a call queued to context_, so finish() changes the
// runner's state on the interface thread and not on the worker.
constexpr int kStepPollMs = 100;
// A quick operation ends before its dialog would show.
constexpr int kShowDelayMs = 250;
constexpr int kStepFieldWidth = 420;

}  // namespace

OperationDialog::OperationDialog(std::shared_ptr<app::OperationControl> control, bool cancellable,
                                 QWidget* parent)
    : QDialog(parent), control_(std::move(control)) {
  setObjectName(QStringLiteral("operationProgress"));
  setWindowTitle(translatedText(control_->name()));
  setModal(true);
  step_ = new QLabel(this);
  step_->setObjectName(QStringLiteral("step"));
  step_->setWordWrap(true);
  step_->setMinimumWidth(kStepFieldWidth);
  step_->setText(tr("Please wait..."));
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);  // how long it takes is not known: a busy bar
  bar->setTextVisible(false);
  bar->setAccessibleName(tr("Working"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(step_);
  layout->addWidget(bar);
  if (cancellable) {
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setToolTip(tr("Stop at the next point where stopping leaves the devices as they should be"));
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    layout->addWidget(buttons);
  }
  // Polling begins before the dialog is visible: at 100 ms a poll and a 250 ms delay, about two
  // polls have run by then, so it opens with a real step.
  auto* poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, [this] { showStep(); });
  poll->start(kStepPollMs);
}

void OperationDialog::showStep() {
  const std::string step = control_->step();
  // An empty step keeps the last text. shown_ holds the untranslated step, so a step lasting 3 s
  // is read about 30 times but translated once.
  if (step.empty() || step == shown_) return;
  shown_ = step;
  step_->setText(translatedMessage(step));
}

// QDialog::reject() is deliberately not called: it would hide the dialog while the work goes on.
void OperationDialog::reject() {
  if (cancel_) cancel();
}

void OperationDialog::cancel() {
  control_->requestCancel();
  if (!cancel_) return;
  cancel_->setEnabled(false);
  cancel_->setText(tr("Stopping..."));
}

OperationRunner::OperationRunner(app::DeviceWorker& worker, UserInterface& ui) : worker_(worker), ui_(ui) {}

// The queued end captures this, so the runner must outlive it.
OperationRunner::~OperationRunner() {
  if (!running_) return;
  cancel();
  waitUntilDone();
}

bool OperationRunner::start(const OperationOptions& options, app::DeviceWorker::Operation work,
                            std::function<void()> done) {
  const QPointer<QObject> receiver(options.owner);
  const bool hadReceiver = options.owner != nullptr;
  // The end comes back through context_, which lives until running_ is false.
  auto finished = [this, done, receiver, hadReceiver] {
    QMetaObject::invokeMethod(
        &context_, [this, done, receiver, hadReceiver] { finish(done, receiver, hadReceiver); },
        Qt::QueuedConnection);
  };
  // A null control means refusal, either by running_ here or by the worker itself.
  std::shared_ptr<app::OperationControl> control =
      running_ ? nullptr : worker_.startOperation(options.name, std::move(work), std::move(finished));
  if (!control) {
    ui_.messageBox(security::kOperationInProgressText, security::kOperationInProgressCaption,
                   MessageIcon::Warning);
    return false;
  }
  // Even work that ends at once cannot overtake these lines: its finish() waits in this thread's
  // event queue.
  running_ = true;
  control_ = control;
  dialog_ = new OperationDialog(control, options.cancellable, options.owner);
  QTimer::singleShot(kShowDelayMs, dialog_, [dialog = dialog_] {
    if (dialog) dialog->show();
  });
  return true;
}

// State is cleared before `done` runs, so `done` may itself start the next operation.
void OperationRunner::finish(const std::function<void()>& done, const QPointer<QObject>& receiver,
                             bool hadReceiver) {
  running_ = false;
  control_.reset();
  if (dialog_) {
    dialog_->hide();
    dialog_->deleteLater();
  }
  dialog_ = nullptr;
  if (done && (!hadReceiver || receiver)) done();
}

void OperationRunner::cancel() {
  if (control_) control_->requestCancel();
}

// Serving events matters here: a worker waiting for a message box's answer would otherwise never
// reach its end.
void OperationRunner::waitUntilDone() {
  // Each pass sleeps until an event comes: the end is one.
  while (running_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace corvane::ui
