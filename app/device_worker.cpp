// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/device_worker.h"

#include <utility>

namespace corvane::app {

void OperationControl::setStep(std::string step) {
  std::function<void(const std::string&)> tell;
  {
    std::lock_guard hold(stepMutex_);
    step_ = std::move(step);
    tell = stepChanged_;
  }
  if (tell) tell(this->step());
}

std::string OperationControl::step() const {
  std::lock_guard hold(stepMutex_);
  return step_;
}

DeviceWorker::DeviceWorker() {
  // The id is set before the thread can run anything that asks for it.
  std::unique_lock hold(mutex_);
  thread_ = std::thread([this] { loop(); });
  threadId_ = thread_.get_id();
}

DeviceWorker::~DeviceWorker() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
    queue_.clear();
    if (operation_) operation_->requestCancel();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeviceWorker::post(Task task) {
  {
    std::lock_guard hold(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_all();
}

std::shared_ptr<OperationControl> DeviceWorker::startOperation(std::string name, Operation operation,
                                                               Task finished) {
  auto control = std::make_shared<OperationControl>(std::move(name));
  {
    std::lock_guard hold(mutex_);
    if (stopping_ || operation_) return nullptr;
    operation_ = control;
    {
      std::lock_guard stepHold(control->stepMutex_);
      control->stepChanged_ = [this](const std::string&) { notifyState(); };
    }
    queue_.push_back([this, control, operation = std::move(operation), finished = std::move(finished)] {
      notifyState();
      operation(*control);
      {
        std::lock_guard stepHold(control->stepMutex_);
        control->stepChanged_ = nullptr;
      }
      {
        std::lock_guard hold(mutex_);
        operation_.reset();
      }
      // Only now: whoever sees it finished may start the next operation at once.
      control->finished_.store(true);
      if (finished) finished();
      notifyState();
    });
  }
  wake_.notify_all();
  return control;
}

void DeviceWorker::run(const Task& task) {
  if (onWorkerThread()) {
    task();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneSignal;
  bool done = false;
  post([&] {
    task();
    std::lock_guard hold(doneMutex);
    done = true;
    doneSignal.notify_all();
  });
  std::unique_lock hold(doneMutex);
  // A worker that stops drops the task: the wait ends with it.
  while (!doneSignal.wait_for(hold, std::chrono::milliseconds(50), [&] { return done; })) {
    std::lock_guard stop(mutex_);
    if (stopping_) return;
  }
}

void DeviceWorker::waitIdle() {
  if (onWorkerThread()) return;
  std::unique_lock hold(mutex_);
  idle_.wait(hold, [this] { return stopping_ || (queue_.empty() && !busy_); });
}

void DeviceWorker::setTicker(Task tick) {
  {
    std::lock_guard hold(mutex_);
    ticker_ = std::move(tick);
  }
  wake_.notify_all();
}

void DeviceWorker::setTicking(bool running, unsigned intervalMs) {
  {
    std::lock_guard hold(mutex_);
    ticking_ = running;
    tickInterval_ = std::chrono::milliseconds(intervalMs);
    nextTick_ = std::chrono::steady_clock::now() + tickInterval_;
  }
  wake_.notify_all();
}

void DeviceWorker::setManualTicks(bool manual) {
  {
    std::lock_guard hold(mutex_);
    manualTicks_ = manual;
  }
  wake_.notify_all();
}

void DeviceWorker::tickNow() {
  run([this] {
    Task tick;
    {
      std::lock_guard hold(mutex_);
      if (!ticking_) return;
      tick = ticker_;
    }
    if (tick) tick();
  });
}

void DeviceWorker::setStateObserver(std::function<void(const WorkerState&)> observer) {
  std::lock_guard hold(mutex_);
  observer_ = std::move(observer);
}

int DeviceWorker::addStateObserver(std::function<void(const WorkerState&)> observer) {
  std::lock_guard hold(mutex_);
  observers_.emplace_back(++lastObserver_, std::move(observer));
  return lastObserver_;
}

void DeviceWorker::removeStateObserver(int number) {
  std::lock_guard hold(mutex_);
  std::erase_if(observers_, [number](const auto& entry) { return entry.first == number; });
}

WorkerState DeviceWorker::state() const {
  std::lock_guard hold(mutex_);
  WorkerState state;
  if (operation_) {
    state.operationRunning = true;
    state.operationName = operation_->name();
    state.step = operation_->step();
  }
  return state;
}

bool DeviceWorker::operationRunning() const {
  std::lock_guard hold(mutex_);
  return operation_ != nullptr;
}

void DeviceWorker::notifyState() {
  std::function<void(const WorkerState&)> observer;
  std::vector<std::pair<int, std::function<void(const WorkerState&)>>> others;
  {
    std::lock_guard hold(mutex_);
    observer = observer_;
    others = observers_;
  }
  const WorkerState now = state();
  if (observer) observer(now);
  for (const auto& [number, other] : others)
    if (other) other(now);
}

bool DeviceWorker::tickDue(std::chrono::steady_clock::time_point now) const {
  return ticking_ && !manualTicks_ && ticker_ && tickInterval_.count() > 0 && now >= nextTick_;
}

void DeviceWorker::loop() {
  std::unique_lock hold(mutex_);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    Task next;
    if (!queue_.empty()) {
      next = std::move(queue_.front());
      queue_.pop_front();
    } else if (tickDue(now)) {
      next = ticker_;
      nextTick_ = now + tickInterval_;
    } else {
      idle_.notify_all();
      if (ticking_ && !manualTicks_ && ticker_ && tickInterval_.count() > 0)
        wake_.wait_until(hold, nextTick_);
      else
        wake_.wait(hold);
      continue;
    }
    busy_ = true;
    hold.unlock();
    next();
    hold.lock();
    busy_ = false;
  }
  idle_.notify_all();
}

}  // namespace corvane::app
