// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's long operations on the device worker, seen from the window:
// one at a time (a second is refused with the busy box), each behind a modal
// progress dialog that names the step the operation is on and, where the
// operation can stop safely, offers Cancel. The interface thread never waits
// for the worker: the operation's end comes back as a queued call, which
// closes the dialog and then runs the page's `done` on this thread. The
// operation's message boxes go through the UserInterface while it runs.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "app/device_worker.h"
#include "platform/user_interface.h"

class QLabel;
class QPushButton;

namespace corvane::ui {

// The progress dialog of one operation: its title, the step as the
// operation last named it, a busy bar and, when offered, Cancel.
class OperationDialog final : public QDialog {
  Q_OBJECT
 public:
  OperationDialog(std::shared_ptr<app::OperationControl> control, bool cancellable, QWidget* parent);

  QLabel* stepField() const { return step_; }
  // Null when the operation offers no Cancel.
  QPushButton* cancelButton() const { return cancel_; }
  // Shows the step the operation names now (a timer does this while it runs).
  void showStep();
  // Escape and the window's close button: Cancel when offered, else nothing;
  // the dialog closes when the operation has ended.
  void reject() override;

 private:
  void cancel();

  std::shared_ptr<app::OperationControl> control_;
  QLabel* step_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::string shown_;
};

struct OperationOptions {
  // A marked text: the dialog's title and the worker's name of the operation.
  std::string name;
  bool cancellable = false;
  // The dialog's parent and the receiver of `done`: a receiver that is gone
  // by the end hears nothing. Null: a dialog of its own, `done` always runs.
  QWidget* owner = nullptr;
};

class OperationRunner {
 public:
  OperationRunner(app::DeviceWorker& worker, UserInterface& ui);
  // Cancels an operation still running and serves its calls until it ended.
  ~OperationRunner();
  OperationRunner(const OperationRunner&) = delete;
  OperationRunner& operator=(const OperationRunner&) = delete;

  // Starts `work` on the worker behind its dialog; false after the busy box
  // ("Another operation is in progress...") when another operation runs.
  bool start(const OperationOptions& options, app::DeviceWorker::Operation work,
             std::function<void()> done = {});
  // An operation started here whose end has not come back yet.
  bool running() const { return running_; }
  // Its dialog (shown after a short while, so that a quick one does not flash).
  OperationDialog* dialog() const { return dialog_; }
  // Asks the running operation to stop at its next safe point.
  void cancel();
  // Processes this thread's events (the operation's boxes among them) until
  // no operation started here runs. Tests and shutdown.
  void waitUntilDone();

  app::DeviceWorker& worker() { return worker_; }
  UserInterface& ui() { return ui_; }

 private:
  void finish(const std::function<void()>& done, const QPointer<QObject>& receiver, bool hadReceiver);

  app::DeviceWorker& worker_;
  UserInterface& ui_;
  QObject context_;  // the queued ends arrive through it
  bool running_ = false;
  std::shared_ptr<app::OperationControl> control_;
  QPointer<OperationDialog> dialog_;
};

}  // namespace corvane::ui
