// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/sim_wire.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "link/capture_filter.h"

namespace corvane::link {

namespace {
// Every frame passes an empty filter; a filter may also shorten it.
bool passes(const std::vector<FilterInstruction>& filter, std::vector<std::uint8_t>& frame) {
  if (filter.empty()) return true;
  // The result is an accept length: zero rejects the frame, a smaller value cuts it, a larger one
  // leaves it whole. A 60-byte frame with a result of 14 shrinks to 14 bytes; with 65535 it stays
  // at 60.
  const unsigned accepted = runFilter(filter, frame.data(), frame.size());
  if (accepted == 0) return false;
  if (accepted < frame.size()) frame.resize(accepted);
  return true;
}
}  // namespace

// One opened end of an interface. The caller owns it, while the wire keeps only a raw pointer in
// the interface's handle list, so the wire must outlive its handles. The wire's mutex guards
// filter_ and queue_; gone_ is atomic because send() and dispatch() read it without that lock.
class SimWire::Handle final : public RawHandle {
 public:
  Handle(SimWire& wire, std::string interface, OpenParams params)
      : wire_(wire), interface_(std::move(interface)), params_(params) {}
  // Takes the handle off the wire's list, or deliver() would go on writing into a destroyed queue.
  ~Handle() override { wire_.handleClosed(this); }

  bool setFilter(std::span<const FilterInstruction> program, std::string&) override {
    // deliver() may run on another thread, reading filter_ and inserting into queue_, so both
    // change under the wire's lock.
    std::lock_guard lock(wire_.mutex_);
    filter_.assign(program.begin(), program.end());
    // Like libpcap, frames queued before the filter was set are filtered too.
    std::erase_if(queue_, [this](Pending& p) { return !passes(filter_, p.frame); });
    return true;
  }
  bool send(const std::uint8_t* bytes, std::size_t length) override {
    if (gone_) {
      error_ = "The interface disappeared";
      return false;
    }
    // Checked before the wire sees the frame, so a refused one is neither recorded nor passed to
    // stations. 1518 bytes still go out, 1519 do not.
    if (length > kMaxWireFrame) {
      error_ = "frame too long";
      return false;
    }
    // Called without the lock, which handleSent() takes itself. Stations run inside this call, so
    // a reply may already be queued here when send() returns.
    wire_.handleSent(this, bytes, length);
    return true;
  }
  int dispatch(int maxFrames, const FrameSink& sink) override {
    // Tested before the queue, so frames still waiting on a failed handle are not handed out.
    if (gone_) {
      error_ = "The interface disappeared";
      return -1;
    }
    int taken = wire_.takeFrames(this, maxFrames, sink);
    if (taken > 0 || params_.nonBlocking) return taken;
    // A blocking handle waits up to its read time-out for a first frame.
    const std::uint64_t start = wire_.clock_.nowMs();
    // Polls in steps of 1 ms on the wire's clock without holding the lock, so other threads can
    // deliver meanwhile. A time-out of 0 skips the loop and returns 0.
    while (taken == 0 && wire_.clock_.nowMs() - start < static_cast<std::uint64_t>(params_.timeoutMs)) {
      wire_.clock_.sleepMs(1);
      taken = wire_.takeFrames(this, maxFrames, sink);
    }
    return taken;
  }
  std::string lastError() const override { return error_; }
  int selectableFd() const override { return -1; }  // waits go through SimWire::waitForFrames

  const std::string& interfaceName() const { return interface_; }
  // A snap length of zero or less means no cut below the largest frame send() takes.
  std::size_t snapLength() const { return params_.snapLength > 0 ? params_.snapLength : kMaxWireFrame; }
  std::vector<FilterInstruction> filter_;  // empty: accept everything
  std::deque<Pending> queue_;              // ordered by delivery time
  std::atomic<bool> gone_{false};          // its interface was removed

 private:
  static constexpr std::size_t kMaxWireFrame = 1518;
  SimWire& wire_;
  std::string interface_;
  OpenParams params_;
  std::string error_;
};

SimWire::SimWire(Clock& clock) : clock_(clock) {}

SimWire::~SimWire() = default;

SimWire::Interface* SimWire::findInterface(const std::string& name) {
  // The pointer leads into the vector, so it holds only until an interface is added or removed;
  // callers use it within one locked section.
  for (auto& entry : interfaces_)
    if (entry.name == name) return &entry;
  return nullptr;
}

const SimWire::Interface* SimWire::findInterface(const std::string& name) const {
  // The other overload only searches, so nothing const is modified, and the result becomes const
  // again on return.
  return const_cast<SimWire*>(this)->findInterface(name);
}

void SimWire::addInterface(const std::string& name, const Mac& mac, const std::string& description) {
  std::lock_guard lock(mutex_);
  Interface entry;
  entry.name = name;
  entry.mac = mac;
  entry.description = description;
  // Numbers are not reused: an interface added as 1, removed and added again next becomes 2.
  entry.index = nextIndex_++;
  interfaces_.push_back(std::move(entry));
}

void SimWire::failHandles(const std::string& name) {
  std::lock_guard lock(mutex_);
  // The flag sits on each handle, not on the interface, so handles opened later work normally.
  if (Interface* entry = findInterface(name))
    for (Handle* handle : entry->handles) handle->gone_ = true;
  delivered_.notify_all();  // waits on them end
}

void SimWire::removeInterface(const std::string& name) {
  std::lock_guard lock(mutex_);
  Interface* entry = findInterface(name);
  if (!entry) return;
  // Marked before the erase, since the handle list disappears with the entry. Afterwards deliver()
  // no longer reaches these handles.
  for (Handle* handle : entry->handles) handle->gone_ = true;
  delivered_.notify_all();
  std::erase_if(interfaces_, [&](const Interface& i) { return i.name == name; });
}

void SimWire::attach(const std::string& interface, std::shared_ptr<WireStation> station) {
  std::lock_guard lock(mutex_);
  // For an unknown name the station is dropped without a report.
  if (Interface* entry = findInterface(interface)) entry->stations.push_back(std::move(station));
}

void SimWire::detachAll(const std::string& interface) {
  std::lock_guard lock(mutex_);
  if (Interface* entry = findInterface(interface)) entry->stations.clear();
}

void SimWire::inject(const std::string& interface, std::vector<std::uint8_t> frame, unsigned delayMs) {
  // With no handle excepted, all handles on the interface get the frame. It bypasses handleSent(),
  // so it does not appear in sentFrames().
  deliver(interface, nullptr, frame, delayMs);
}

void SimWire::setListingFails(bool fails) {
  std::lock_guard lock(mutex_);
  listingFails_ = fails;
}

void SimWire::setOpenFailure(const std::string& interface, bool permissionDenied) {
  std::lock_guard lock(mutex_);
  if (Interface* entry = findInterface(interface)) {
    // Stays set until the interface is removed; handles already open are unaffected.
    entry->openFails = true;
    entry->permissionDenied = permissionDenied;
  }
}

void SimWire::setOwnFramesSeen(const std::string& interface, bool seen) {
  std::lock_guard lock(mutex_);
  if (Interface* entry = findInterface(interface)) entry->ownFramesSeen = seen;
}

std::vector<std::vector<std::uint8_t>> SimWire::sentFrames(const std::string& interface) const {
  std::lock_guard lock(mutex_);
  const Interface* entry = findInterface(interface);
  // A copy made under the lock, so the caller can read it while other threads go on sending.
  return entry ? entry->sent : std::vector<std::vector<std::uint8_t>>{};
}

void SimWire::clearSentFrames(const std::string& interface) {
  std::lock_guard lock(mutex_);
  if (Interface* entry = findInterface(interface)) entry->sent.clear();
}

int SimWire::openHandleCount(const std::string& interface) const {
  std::lock_guard lock(mutex_);
  const Interface* entry = findInterface(interface);
  return entry ? static_cast<int>(entry->handles.size()) : 0;
}

bool SimWire::listDevices(std::vector<CaptureDevice>& devices, std::string& error) {
  std::lock_guard lock(mutex_);
  if (listingFails_) {
    error = "simulated listing failure";
    return false;
  }
  devices.clear();
  for (const auto& entry : interfaces_) devices.push_back({entry.name, entry.description, entry.index});
  return true;
}

bool SimWire::queryMac(const std::string& name, Mac& mac) {
  std::lock_guard lock(mutex_);
  const Interface* entry = findInterface(name);
  if (!entry) return false;
  mac = entry->mac;
  return true;
}

std::unique_ptr<RawHandle> SimWire::open(const std::string& name, const OpenParams& params,
                                         OpenError& error) {
  std::lock_guard lock(mutex_);
  Interface* entry = findInterface(name);
  if (!entry) {
    error.text = name + ": No such device exists";
    return nullptr;
  }
  if (entry->openFails) {
    error.permissionDenied = entry->permissionDenied;
    error.text = entry->permissionDenied ? name + ": You don't have permission to capture on that device"
                                         : name + ": simulated open failure";
    return nullptr;
  }
  auto handle = std::make_unique<Handle>(*this, name, params);
  // Registered under the same lock as the lookup, so the interface cannot vanish in between. The
  // queue starts empty: earlier frames are not replayed.
  entry->handles.push_back(handle.get());
  return handle;
}

void SimWire::deliver(const std::string& interface, const Handle* except,
                      const std::vector<std::uint8_t>& frame, unsigned delayMs) {
  std::lock_guard lock(mutex_);
  Interface* entry = findInterface(interface);
  if (!entry) return;
  // The due time is fixed on arrival: at 1000 ms with a delay of 20, the frame can be taken from
  // 1020 on.
  const std::uint64_t at = clock_.nowMs() + delayMs;
  for (Handle* handle : entry->handles) {
    if (handle == except) continue;
    // Filtered on arrival, as the kernel does, so a handle nobody reads
    // (a send handle with a drop-all filter) queues nothing.
    std::vector<std::uint8_t> copy = frame;
    if (!passes(handle->filter_, copy)) continue;
    // Inserts before the first later frame, so frames due at the same time keep their order of
    // arrival. With 1000, 1020 and 1030 queued, a new 1020 goes just before 1030. takeFrames() and
    // waitForFrames() look only at the front and rely on this order.
    auto pos = std::find_if(handle->queue_.begin(), handle->queue_.end(),
                            [at](const Pending& p) { return p.deliverAt > at; });
    handle->queue_.insert(pos, Pending{at, std::move(copy)});
  }
  delivered_.notify_all();
}

FrameWait SimWire::waitForFrames(std::span<RawHandle* const> handles, Clock&, std::uint64_t deadlineMs) {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::uint64_t nextAt = UINT64_MAX;
    bool gone = false;
    for (RawHandle* raw : handles) {
      // Handles of another backend are skipped.
      auto* handle = dynamic_cast<Handle*>(raw);
      if (!handle) continue;
      gone = gone || handle->gone_;
      if (!handle->queue_.empty()) nextAt = std::min(nextAt, handle->queue_.front().deliverAt);
    }
    const std::uint64_t now = clock_.nowMs();
    // The order of these tests decides ties: a due frame wins over a failed handle, and both win
    // over the deadline. A frame due exactly at the deadline is still reported as Ready.
    if (nextAt <= now) return FrameWait::Ready;
    if (gone) return FrameWait::Failed;  // as a descriptor whose interface went away
    if (now >= deadlineMs) return FrameWait::DeadlinePassed;
    // Both times lie after now here, so the differences below cannot wrap. At 1000, with a frame
    // due at 1020 and a deadline of 1500, the wait is 20 ms. With empty queues nextAt is
    // UINT64_MAX and the deadline counts.
    const std::uint64_t until = std::min(nextAt, deadlineMs);
    if (clock_.jumps()) {
      // Nothing else moves a test clock: go to the delivery time (or the
      // deadline), outside the lock so that other threads may send meanwhile.
      lock.unlock();
      clock_.sleepMs(static_cast<unsigned>(until - now));
      lock.lock();
    } else {
      // May wake early, by a notification or spuriously; the loop then looks at all handles
      // afresh, since a new frame may be due sooner.
      delivered_.wait_for(lock, std::chrono::milliseconds(until - now));
    }
  }
}

void SimWire::handleSent(Handle* from, const std::uint8_t* bytes, std::size_t length) {
  std::vector<std::uint8_t> frame(bytes, bytes + length);
  std::vector<std::shared_ptr<WireStation>> stations;
  const std::string interface = from->interfaceName();
  bool echo = true;
  {
    // Copies out what is needed and releases the lock, because deliver() takes the same
    // non-recursive mutex. The copied shared pointers also keep stations alive if detachAll() runs
    // meanwhile.
    std::lock_guard lock(mutex_);
    if (Interface* entry = findInterface(interface)) {
      entry->sent.push_back(frame);
      stations = entry->stations;
      echo = entry->ownFramesSeen;
    }
  }
  if (echo) deliver(interface, from, frame, 0);
  // Stations answer outside the wire's lock: their replies come back through deliver().
  const ReplyFn reply = [this, interface](std::vector<std::uint8_t> answer, unsigned delayMs) {
    deliver(interface, nullptr, answer, delayMs);
  };
  for (const auto& station : stations) station->onFrame(frame.data(), frame.size(), reply);
}

void SimWire::handleClosed(Handle* handle) {
  std::lock_guard lock(mutex_);
  // Looks through all interfaces rather than by name, since the handle's own may be gone or
  // replaced by one of the same name.
  for (auto& entry : interfaces_) std::erase(entry.handles, handle);
}

int SimWire::takeFrames(Handle* handle, int maxFrames, const FrameSink& sink) {
  std::vector<std::vector<std::uint8_t>> ready;
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t now = clock_.nowMs();
    // As with pcap_dispatch, a count of 0 or less takes everything waiting.
    const std::size_t limit = maxFrames > 0 ? static_cast<std::size_t>(maxFrames) : handle->queue_.size();
    // Stops at the first frame not yet due, as those behind it are due no earlier.
    while (ready.size() < limit && !handle->queue_.empty() &&
           handle->queue_.front().deliverAt <= now) {
      std::vector<std::uint8_t> frame = std::move(handle->queue_.front().frame);
      handle->queue_.pop_front();
      // The snap length applies after the filter, and the sink is told the shortened length.
      if (frame.size() > handle->snapLength()) frame.resize(handle->snapLength());
      ready.push_back(std::move(frame));
    }
  }
  // Runs without the lock, so the sink may itself send or set a filter on this wire.
  for (const auto& frame : ready) sink(frame.data(), frame.size());
  return static_cast<int>(ready.size());
}

}  // namespace corvane::link
