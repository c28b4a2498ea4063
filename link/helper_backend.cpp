// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/helper_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "link/capture_protocol.h"

namespace corvane::link {

namespace {

using namespace helper;

constexpr int kReplyTimeoutMs = 5000;          // a helper that says nothing for this long is stuck
constexpr std::size_t kMaxQueuedFrames = 4096;  // per handle, like a full capture ring
constexpr int kExitWaitMs = 1000;               // for the helper to end after its socket closed
constexpr int kMaxWaitPasses = 100000;          // socket wake-ups within one wait for frames

using Frame = std::vector<std::uint8_t>;

// Steady time, so the waits below neither stretch nor shrink when the wall clock is set. The Clock
// that waitForFrames receives is a separate time base; the two must not be mixed in one deadline.
std::uint64_t nowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

// Shared by the backend and its handles, so the socket and the helper live until the last of them
// is gone. One request is answered before the next is sent; frames may come in between and are
// sorted into the queues. The methods do not lock: their caller holds the mutex, which one thread
// cannot take twice.
struct HelperBackend::Connection {
  std::mutex mutex;  // guards everything below: the socket is one conversation
  int socket = -1;
  pid_t pid = -1;
  bool broken = false;
  std::string brokenText;
  std::map<std::uint32_t, std::deque<Frame>> queues;  // the frames of each open handle

  // The socket is closed first, as that is the sign for the helper to end; reaping before it would
  // only use up the waiting time.
  ~Connection() {
    if (socket >= 0) ::close(socket);
    if (pid > 0) reap();
  }

  void reap() {
    const std::uint64_t end = nowMs() + kExitWaitMs;
    int status = 0;
    // waitpid gives 0 while the child still runs, so both its end and an error leave the loop.
    // After kExitWaitMs SIGKILL ends it, and the blocking waitpid then collects it so that no
    // zombie stays.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (nowMs() >= end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void fail(const std::string& text) {
    if (!broken) brokenText = "the capture helper stopped answering: " + text;
    broken = true;
  }

  void queueFrame(const Message& message) {
    const auto it = queues.find(message.handle);
    if (it == queues.end() || it->second.size() >= kMaxQueuedFrames) return;  // closed, or full: dropped
    it->second.push_back(message.payload);
  }

  // Reads one datagram, waiting up to timeoutMs (0: only what waits). Nothing
  // when none came; a frame is queued and counts as nothing.
  std::optional<Message> receive(int timeoutMs) {
    if (broken) return std::nullopt;
    pollfd fd{socket, POLLIN, 0};
    const int ready = ::poll(&fd, 1, timeoutMs);
    if (ready < 0) {
      if (errno != EINTR) fail(std::strerror(errno));
      return std::nullopt;
    }
    if (ready == 0) return std::nullopt;
    std::vector<std::uint8_t> buffer(kMaxMessageSize);
    const ssize_t n = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      fail(n == 0 ? "it has ended" : std::strerror(errno));
      return std::nullopt;
    }
    if (n < 0) return std::nullopt;
    std::optional<Message> message = decode(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    if (!message) {
      fail("a malformed message");
      return std::nullopt;
    }
    if (message->type == MessageType::Frame) {
      queueFrame(*message);
      return std::nullopt;
    }
    return message;
  }

  // Takes every frame that waits in the socket into the queues.
  void drain() {
    while (!broken) {
      pollfd fd{socket, POLLIN, 0};
      if (::poll(&fd, 1, 0) <= 0) return;
      // Frames go to their queues inside receive, and no request is outstanding while draining, so
      // a message that comes back here breaks the connection.
      if (receive(0)) fail("a reply nobody asked for");
    }
  }

  // Sends a request and waits for its reply, queueing the frames on the way.
  std::optional<Message> call(MessageType type, std::uint32_t handle, std::span<const std::uint8_t> payload,
                              MessageType expected) {
    if (broken) return std::nullopt;
    const std::vector<std::uint8_t> request = encode(type, handle, payload);
    ssize_t sent;
    // MSG_NOSIGNAL turns a write to an ended helper into an EPIPE error instead of a SIGPIPE,
    // which by default would end the whole program.
    do sent = ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0) {
      fail(std::strerror(errno));
      return std::nullopt;
    }
    const std::uint64_t deadline = nowMs() + kReplyTimeoutMs;
    while (!broken) {
      const std::uint64_t now = nowMs();
      if (now >= deadline) {
        // Giving up breaks the connection for good: otherwise the late reply could be taken for
        // the answer to the next request.
        fail("no reply in time");
        break;
      }
      // Waits only for the time left: if a frame comes after 2000 ms, the next wait lasts at most
      // 3000. An empty result may mean a queued frame, an interrupted wait or a failure; the loop
      // condition picks out the failure.
      std::optional<Message> reply = receive(static_cast<int>(deadline - now));
      if (!reply) continue;
      if (reply->type != expected) {
        fail("a reply of the wrong kind");
        break;
      }
      return reply;
    }
    return std::nullopt;
  }
};

namespace {

// Names one of the helper's capture handles by its id and shares the connection with the others. A
// request holds the connection's mutex until its reply is in, so requests of different handles
// cannot mix.
class HelperHandle final : public RawHandle {
 public:
  HelperHandle(std::shared_ptr<HelperBackend::Connection> connection, std::uint32_t id, const OpenParams& params)
      : connection_(std::move(connection)), id_(id), params_(params) {}
  ~HelperHandle() override {
    std::lock_guard hold(connection_->mutex);
    // The queue goes before the Close request: frames for this id that arrive while the reply is
    // awaited find no queue and are dropped.
    connection_->queues.erase(id_);
    connection_->call(MessageType::Close, id_, {}, MessageType::Status);
  }
  HelperHandle(const HelperHandle&) = delete;
  HelperHandle& operator=(const HelperHandle&) = delete;

  bool setFilter(std::span<const FilterInstruction> program, std::string& error) override {
    const std::vector<std::uint8_t> payload = encodeFilter(program);
    return statusCall(MessageType::SetFilter, payload, error);
  }
  bool send(const std::uint8_t* bytes, std::size_t length) override {
    std::string error;
    const bool ok = statusCall(MessageType::Send, std::span<const std::uint8_t>(bytes, length), error);
    std::lock_guard hold(connection_->mutex);
    lastError_ = error;
    return ok;
  }
  // Moves frames out under the mutex and calls the sink after releasing it, so the sink may itself
  // send on a handle. With three frames waiting and maxFrames 2, two are delivered and the third
  // stays for the next call. Gives 0 when nothing came, and -1 when the connection is broken and
  // nothing is left to deliver.
  int dispatch(int maxFrames, const FrameSink& sink) override {
    std::vector<Frame> taken;
    {
      std::lock_guard hold(connection_->mutex);
      if (!take(maxFrames, taken) && !params_.nonBlocking) {
        // A blocking handle waits up to its read time-out for the first frame.
        const std::uint64_t deadline = nowMs() + static_cast<std::uint64_t>(params_.timeoutMs);
        for (std::uint64_t now = nowMs(); taken.empty() && now < deadline && !connection_->broken; now = nowMs()) {
          connection_->receive(static_cast<int>(deadline - now));
          take(maxFrames, taken);
        }
      }
      if (taken.empty() && connection_->broken) {
        lastError_ = connection_->brokenText;
        return -1;
      }
    }
    for (const Frame& frame : taken) sink(frame.data(), frame.size());
    return static_cast<int>(taken.size());
  }
  std::string lastError() const override {
    std::lock_guard hold(connection_->mutex);
    return lastError_;
  }
  // The socket all handles share: readable when a frame for any of them came.
  int selectableFd() const override { return connection_->socket; }
  // With the mutex held: whether a frame waits in this handle's queue.
  bool hasQueuedFrame() const {
    const auto it = connection_->queues.find(id_);
    return it != connection_->queues.end() && !it->second.empty();
  }

 private:
  // With the mutex held: the waiting frames, up to maxFrames (all for 0 or less).
  bool take(int maxFrames, std::vector<Frame>& taken) {
    connection_->drain();
    auto& queue = connection_->queues[id_];
    while (!queue.empty() && (maxFrames <= 0 || static_cast<int>(taken.size()) < maxFrames)) {
      taken.push_back(std::move(queue.front()));
      queue.pop_front();
    }
    return !taken.empty();
  }

  // Sends a request that is answered with a status. A broken connection or an unreadable reply
  // gives false with a text made here, a refusal gives false with the helper's own text, and
  // success leaves error as it was.
  bool statusCall(MessageType type, std::span<const std::uint8_t> payload, std::string& error) {
    std::lock_guard hold(connection_->mutex);
    const std::optional<Message> reply = connection_->call(type, id_, payload, MessageType::Status);
    const std::optional<StatusReply> status = reply ? decodeStatusReply(reply->payload) : std::nullopt;
    if (!status) {
      error = connection_->broken ? connection_->brokenText : "a malformed reply from the capture helper";
      return false;
    }
    if (!status->ok) error = status->text;
    return status->ok;
  }

  std::shared_ptr<HelperBackend::Connection> connection_;
  std::uint32_t id_;
  OpenParams params_;
  std::string lastError_;  // guarded by the connection's mutex
};

// The helper's end of the pair as descriptor 3, everything else closed by
// the helper itself; signals at their defaults; no environment at all.
pid_t spawnHelper(const std::string& path, int childEnd, int& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves the copy without close-on-exec, so it survives into the helper while both original
  // ends of the pair close at exec.
  posix_spawn_file_actions_adddup2(&actions, childEnd, kHelperSocketFd);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  // Blocked and ignored signals both carry over through exec, so both are reset. The two settings
  // take effect only with the flags set below.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string parent = std::to_string(::getpid());
  std::string program = path;
  char parentOption[] = "--parent";
  char* argv[] = {program.data(), parentOption, parent.data(), nullptr};
  char* envp[] = {nullptr};
  pid_t pid = -1;
  error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

HelperBackend::HelperBackend(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

// Gives up only the backend's share of the connection: while a handle is open, the socket and the
// helper stay.
HelperBackend::~HelperBackend() = default;

std::unique_ptr<HelperBackend> HelperBackend::start(const std::string& helperPath, HelperStartError& error) {
  int pair[2];
  // SOCK_SEQPACKET keeps message borders, so one recv takes exactly one message, and it still
  // reports when the other end closes.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    error.text = std::string("cannot make the capture helper's socket: ") + std::strerror(errno);
    return nullptr;
  }
  // dup2 onto itself would keep close-on-exec: the child's end must not be 3 already.
  if (pair[1] == kHelperSocketFd) {
    const int moved = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperSocketFd + 1);
    ::close(pair[1]);
    pair[1] = moved;
  }
  int spawnError = 0;
  const pid_t pid = pair[1] >= 0 ? spawnHelper(helperPath, pair[1], spawnError) : -1;
  // The program must not keep the helper's end: with it open here, the helper's ending would never
  // show as a closed socket.
  if (pair[1] >= 0) ::close(pair[1]);
  if (pid < 0) {
    ::close(pair[0]);
    error.permissionDenied = spawnError == EACCES || spawnError == EPERM;
    error.missing = spawnError == ENOENT;
    error.text = helperPath + ": " + std::strerror(spawnError);
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->socket = pair[0];
  connection->pid = pid;
  return std::unique_ptr<HelperBackend>(new HelperBackend(std::move(connection)));
}

pid_t HelperBackend::helperPid() const { return connection_->pid; }

bool HelperBackend::listDevices(std::vector<CaptureDevice>& devices, std::string& error) {
  std::lock_guard hold(connection_->mutex);
  const std::optional<Message> reply = connection_->call(MessageType::List, 0, {}, MessageType::Devices);
  std::optional<DevicesReply> listed = reply ? decodeDevicesReply(reply->payload) : std::nullopt;
  if (!listed) {
    error = connection_->broken ? connection_->brokenText : "a malformed reply from the capture helper";
    return false;
  }
  if (!listed->ok) {
    error = listed->error;
    return false;
  }
  devices = std::move(listed->devices);
  return true;
}

bool HelperBackend::queryMac(const std::string& name, Mac& mac) {
  std::lock_guard hold(connection_->mutex);
  const std::vector<std::uint8_t> payload = encodeText(name);
  const std::optional<Message> reply = connection_->call(MessageType::QueryMac, 0, payload, MessageType::MacAddress);
  const auto answer = reply ? decodeMacReply(reply->payload) : std::nullopt;
  // The outer optional is empty when no readable reply came, the inner one when the reply carries
  // no address. Both give false and leave mac alone.
  if (!answer || !*answer) return false;
  mac = **answer;
  return true;
}

// The handles must come from this backend, as the cast below is unchecked. Queues are looked at
// with the mutex held, but the poll runs without it, so other threads can use the connection
// during the wait.
FrameWait HelperBackend::waitForFrames(std::span<RawHandle* const> handles, Clock& clock, std::uint64_t deadlineMs) {
  // Each pass drains the socket, so the next poll blocks until a new datagram
  // comes; the count only bounds a helper that floods other handles.
  for (int pass = 0; pass < kMaxWaitPasses; ++pass) {
    {
      std::lock_guard hold(connection_->mutex);
      connection_->drain();
      for (RawHandle* handle : handles)
        if (handle && static_cast<HelperHandle*>(handle)->hasQueuedFrame()) return FrameWait::Ready;
      // Comes after the look at the queues, so frames received before the break are still
      // reported.
      if (connection_->broken) return FrameWait::Failed;
    }
    const FrameWait wait = waitOnSelectable(handles, clock, deadlineMs);
    if (wait != FrameWait::Ready) return wait;
  }
  // Running out of passes before the deadline gives Ready though no frame may be queued, so a
  // caller must cope with a dispatch that yields 0.
  return clock.nowMs() >= deadlineMs ? FrameWait::DeadlinePassed : FrameWait::Ready;
}

std::unique_ptr<RawHandle> HelperBackend::open(const std::string& name, const OpenParams& params,
                                               OpenError& error) {
  std::lock_guard hold(connection_->mutex);
  const std::vector<std::uint8_t> payload = encodeOpenRequest({name, params});
  const std::optional<Message> reply = connection_->call(MessageType::Open, 0, payload, MessageType::Opened);
  const std::optional<OpenReply> opened = reply ? decodeOpenReply(reply->payload) : std::nullopt;
  if (!opened) {
    error.text = name + ": " + (connection_->broken ? connection_->brokenText : "a malformed reply");
    return nullptr;
  }
  if (opened->outcome != OpenOutcome::Opened) {
    error.permissionDenied = opened->outcome == OpenOutcome::PermissionDenied;
    error.text = opened->text;
    return nullptr;
  }
  error.warning = opened->warning;
  // Frames for an id without a queue are dropped, so the empty queue is made here, under the same
  // hold of the mutex as the Open request and before anything after its reply is read.
  connection_->queues[reply->handle];
  return std::make_unique<HelperHandle>(connection_, reply->handle, params);
}

}  // namespace corvane::link
