// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device worker: the one thread that exchanges frames with the adapters.
// Everything that talks to a device runs here in the order it was posted:
// the scan engine's ticks, the snapshots that follow them, the user's
// commands and the long user operations. The thread that posts never waits
// for a device; it hears of the outcome through what the posted work sends
// back (the GUI: a queued call to its page).
//
// One user operation runs at a time: a second one is refused while the first
// runs (the page shows its busy box); ticks and commands queue behind it.
// An operation sees whether the user asked to cancel and names the step it
// is on, for the page's progress text. No Qt.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane::app {

// What a running operation sees: whether the user cancelled, and where it
// names the step it is on. Shared by the operation and whoever started it.
class OperationControl {
 public:
  explicit OperationControl(std::string name) : name_(std::move(name)) {}

  // The page's Cancel button; the operation stops at its next safe point.
  void requestCancel() { cancelled_.store(true); }
  bool cancelRequested() const { return cancelled_.load(); }

  // The step in words ("Checking the password of 00:B0:52:..."); the worker
  // tells its observer of each new one.
  void setStep(std::string step);
  std::string step() const;
  const std::string& name() const { return name_; }
  // True once the operation has ended and the worker takes the next one.
  bool finished() const { return finished_.load(); }

 private:
  friend class DeviceWorker;
  const std::string name_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  mutable std::mutex stepMutex_;  // guards step_ and stepChanged_
  std::string step_;
  std::function<void(const std::string&)> stepChanged_;
};

// What the worker is doing, for the pages' status texts.
struct WorkerState {
  bool operationRunning = false;
  std::string operationName;
  std::string step;
};

class DeviceWorker {
 public:
  using Task = std::function<void()>;
  using Operation = std::function<void(OperationControl&)>;

  DeviceWorker();
  // Cancels the running operation, drops what is still queued, waits for the
  // thread. The owner must keep serving whatever the running work waits for
  // (a message box) until then, or cancel first and wait for idle().
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // Queues a task behind everything posted before it.
  void post(Task task);
  // Starts a user operation; nullptr when one is already running or queued
  // (refused: nothing is queued). `finished` runs on the worker after it.
  std::shared_ptr<OperationControl> startOperation(std::string name, Operation operation,
                                                   Task finished = {});
  // Runs a task on the worker and waits for it; from the worker itself it
  // runs at once. For the command line and tests, never for a GUI page.
  void run(const Task& task);
  // Waits until nothing is queued or running (ticks not counted as queued).
  void waitIdle();

  // The periodic tick (the scan engine's): runs on the worker every interval
  // while enabled, when nothing else is queued. Manual ticking (tests) runs
  // it only through tickNow().
  void setTicker(Task tick);
  void setTicking(bool running, unsigned intervalMs);
  void setManualTicks(bool manual);
  // One tick now, queued like a task; waits for it.
  void tickNow();

  // Told on the worker of every change of state (operation started, step,
  // finished). Set before posting work.
  void setStateObserver(std::function<void(const WorkerState&)> observer);
  // Another observer beside that one (each page its own), told in the order
  // added; the number it returns removes it again.
  int addStateObserver(std::function<void(const WorkerState&)> observer);
  void removeStateObserver(int number);
  WorkerState state() const;
  bool operationRunning() const;
  bool onWorkerThread() const { return std::this_thread::get_id() == threadId_; }

 private:
  void loop();
  bool tickDue(std::chrono::steady_clock::time_point now) const;
  void notifyState();

  mutable std::mutex mutex_;  // guards everything below up to the thread
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  bool busy_ = false;  // a task runs
  bool stopping_ = false;
  Task ticker_;
  bool ticking_ = false;
  bool manualTicks_ = false;
  std::chrono::milliseconds tickInterval_{0};
  std::chrono::steady_clock::time_point nextTick_{};
  std::shared_ptr<OperationControl> operation_;  // the running or queued operation
  std::function<void(const WorkerState&)> observer_;
  std::vector<std::pair<int, std::function<void(const WorkerState&)>>> observers_;
  int lastObserver_ = 0;
  std::thread::id threadId_;
  std::thread thread_;
};

}  // namespace corvane::app
