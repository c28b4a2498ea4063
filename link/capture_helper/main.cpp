// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-capture: the one installed program with a capability
// (CAP_NET_RAW). A program that may not capture itself starts it with one
// end of a socket pair as file descriptor 3 and asks it, message by message
// (link/capture_protocol.h), to list and open the Ethernet cards and to send
// and capture frames on them. It only ever lets through the HomePlug
// management EtherTypes and ARP, only sends frames from the card's own
// address, and ends when its parent goes.
//
//   corvane-capture --parent PID     (started by the program; fd 3 is the socket)
//   corvane-capture --version
//
// libpcap and the C++ standard library only: no Qt, no plugin, no
// environment is read.
#include <linux/capability.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "link/capture_filter.h"
#include "link/capture_protocol.h"
#include "link/capture_rules.h"
#include "link/pcap_backend.h"
#include "platform/version.h"

namespace {

using namespace corvane::link;
using namespace corvane::link::helper;

constexpr int kParentCheckMs = 500;        // how often a quiet helper checks that its parent lives
constexpr std::size_t kMaxHandles = 64;    // more than two handles per card of the largest table
constexpr std::size_t kMaxPending = 4096;  // frames kept while the program's socket is full
constexpr int kMaxSnapLength = 65535;

// What the kernel filter of a fresh handle lets through before the program
// sets its own: the management EtherTypes and ARP.
const bpf_insn kAllowedTypes[] = {
    {0x28, 0, 0, 12},                   // load the EtherType
    {0x15, 3, 0, kEtherTypeHomePlug},   // accept
    {0x15, 2, 0, kEtherTypeHomePlugAv},
    {0x15, 1, 0, kEtherTypeArp},
    {0x06, 0, 0, 0},                    // drop
    {0x06, 0, 0, 0xFFFFFFFF},
};

// Keeps CAP_NET_RAW alone (when the helper has it at all) and makes sure
// nothing this process might start gains anything.
void keepOnlyRawCapture() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) == 0) {
    const bool raw = (data[0].permitted & CAP_TO_MASK(CAP_NET_RAW)) != 0;
    const std::uint32_t keep = raw ? CAP_TO_MASK(CAP_NET_RAW) : 0;
    data[0] = {keep, keep, 0};
    data[1] = {0, 0, 0};
    ::syscall(SYS_capset, &header, data);
  }
  ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

struct Capture {
  pcap_t* pcap = nullptr;
  corvane::Mac cardMac{};
};

class Helper {
 public:
  Helper(int socket, pid_t parent) : socket_(socket), parent_(parent) {}
  ~Helper() {
    for (auto& [id, capture] : captures_) pcap_close(capture.pcap);
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  void run() {
    std::vector<std::uint8_t> buffer(kMaxMessageSize);
    for (;;) {
      std::vector<pollfd> fds{{socket_, static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0}};
      std::vector<std::uint32_t> ids;
      // A full queue leaves the frames in the kernel's ring until the program reads.
      if (pending_.size() < kMaxPending) {
        for (const auto& [id, capture] : captures_) {
          fds.push_back({pcap_get_selectable_fd(capture.pcap), POLLIN, 0});
          ids.push_back(id);
        }
      }
      const int ready = ::poll(fds.data(), fds.size(), kParentCheckMs);
      if (::getppid() != parent_) return;
      if (ready < 0 && errno != EINTR) return;
      if (ready <= 0) continue;
      for (std::size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) forwardFrames(ids[i - 1]);
      if (fds[0].revents & POLLOUT) flushPending();
      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), 0);
        if (n <= 0) return;  // the program closed its end
        handle(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        return;
      }
    }
  }

 private:
  void reply(MessageType type, std::uint32_t handle, const std::vector<std::uint8_t>& payload) {
    const std::vector<std::uint8_t> message = encode(type, handle, payload);
    while (::send(socket_, message.data(), message.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }
  void status(std::uint32_t handle, bool ok, const std::string& text = {}) {
    reply(MessageType::Status, handle, encodeStatusReply({ok, text}));
  }

  void handle(std::span<const std::uint8_t> datagram) {
    const std::optional<Message> message = decode(datagram);
    if (!message) return status(0, false, "malformed request");
    switch (message->type) {
      case MessageType::List: return list();
      case MessageType::QueryMac: return queryMac(message->payload);
      case MessageType::Open: return open(message->payload);
      case MessageType::SetFilter: return setFilter(message->handle, message->payload);
      case MessageType::Send: return sendFrame(message->handle, message->payload);
      case MessageType::Close: return close(message->handle);
      default: return status(message->handle, false, "unknown request");
    }
  }

  void list() {
    DevicesReply devices;
    PcapBackend pcap;
    devices.ok = pcap.listDevices(devices.devices, devices.error);
    reply(MessageType::Devices, 0, encodeDevicesReply(devices));
  }

  void queryMac(const std::vector<std::uint8_t>& payload) {
    const std::optional<std::string> name = decodeText(payload);
    reply(MessageType::MacAddress, 0, encodeMacReply(name ? ethernetAddress(*name) : std::nullopt));
  }

  void open(const std::vector<std::uint8_t>& payload) {
    std::optional<OpenRequest> request = decodeOpenRequest(payload);
    OpenReply answer;
    std::optional<corvane::Mac> mac;
    if (!request) {
      answer = {OpenOutcome::Refused, "malformed open request", {}};
    } else if (captures_.size() >= kMaxHandles) {
      answer = {OpenOutcome::Refused, "too many open handles", {}};
    } else if (!(mac = ethernetAddress(request->name))) {
      // Only Ethernet cards: never loopback, "any", tunnels or wireless monitors.
      answer = {OpenOutcome::Refused, request->name + ": not an Ethernet card", {}};
    }
    if (answer.outcome == OpenOutcome::Refused) return reply(MessageType::Opened, 0, encodeOpenReply(answer));

    OpenParams params = request->params;
    if (params.snapLength < 1 || params.snapLength > kMaxSnapLength) params.snapLength = kMaxSnapLength;
    OpenError error;
    pcap_t* pcap = activateCapture(request->name, params, error);
    bpf_program allowed{static_cast<u_int>(std::size(kAllowedTypes)), const_cast<bpf_insn*>(kAllowedTypes)};
    if (pcap && pcap_setfilter(pcap, &allowed) != 0) {
      error.text = request->name + ": " + pcap_geterr(pcap);
      pcap_close(pcap);
      pcap = nullptr;
    }
    if (!pcap) {
      answer = {error.permissionDenied ? OpenOutcome::PermissionDenied : OpenOutcome::Failed, error.text, {}};
      return reply(MessageType::Opened, 0, encodeOpenReply(answer));
    }
    const std::uint32_t id = nextId_++;
    captures_[id] = Capture{pcap, *mac};
    reply(MessageType::Opened, id, encodeOpenReply({OpenOutcome::Opened, {}, error.warning}));
  }

  Capture* find(std::uint32_t id) {
    const auto it = captures_.find(id);
    return it == captures_.end() ? nullptr : &it->second;
  }

  void setFilter(std::uint32_t id, const std::vector<std::uint8_t>& payload) {
    Capture* capture = find(id);
    const auto program = decodeFilter(payload);
    if (!capture || !program) return status(id, false, capture ? "malformed filter" : "no such handle");
    std::vector<bpf_insn> instructions;
    for (const auto& in : *program) instructions.push_back({in.code, in.jt, in.jf, in.k});
    bpf_program compiled{static_cast<u_int>(instructions.size()), instructions.data()};
    // The kernel checks the program; the frames it passes are still checked below.
    if (pcap_setfilter(capture->pcap, &compiled) != 0) return status(id, false, pcap_geterr(capture->pcap));
    status(id, true);
  }

  void sendFrame(std::uint32_t id, const std::vector<std::uint8_t>& frame) {
    Capture* capture = find(id);
    if (!capture) return status(id, false, "no such handle");
    const SendVerdict verdict = sendVerdict(frame, capture->cardMac);
    if (verdict != SendVerdict::Allowed) return status(id, false, sendVerdictText(verdict));
    if (pcap_sendpacket(capture->pcap, frame.data(), static_cast<int>(frame.size())) != 0)
      return status(id, false, pcap_geterr(capture->pcap));
    // The kernel has put the frame into the other handles of the card by
    // now: the program gets that echo before the reply, as it would from
    // its own handles.
    for (const auto& [other, unused] : captures_) forwardFrames(other);
    status(id, true);
  }

  void close(std::uint32_t id) {
    if (Capture* capture = find(id)) {
      pcap_close(capture->pcap);
      captures_.erase(id);
    }
    status(id, true);
  }

  void forwardFrames(std::uint32_t id) {
    Capture* capture = find(id);
    if (!capture) return;
    struct Context {
      Helper* self;
      std::uint32_t id;
    } context{this, id};
    auto callback = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
      auto* c = reinterpret_cast<Context*>(user);
      const std::span<const std::uint8_t> frame(bytes, header->caplen);
      if (captureAllowed(frame)) c->self->push(encode(MessageType::Frame, c->id, frame));
    };
    pcap_dispatch(capture->pcap, static_cast<int>(kMaxPending - pending_.size()), callback,
                  reinterpret_cast<u_char*>(&context));
  }

  // Frames go out without waiting: when the program's socket is full they
  // queue here, and the capture waits in the kernel behind them.
  void push(std::vector<std::uint8_t> message) {
    if (pending_.empty() && trySend(message)) return;
    if (pending_.size() < kMaxPending) pending_.push_back(std::move(message));
  }
  void flushPending() {
    while (!pending_.empty() && trySend(pending_.front())) pending_.pop_front();
  }
  bool trySend(const std::vector<std::uint8_t>& message) {
    const ssize_t n = ::send(socket_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // Anything but a full socket (the program went away) drops the frame.
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }

  int socket_;
  pid_t parent_;
  std::map<std::uint32_t, Capture> captures_;
  std::deque<std::vector<std::uint8_t>> pending_;
  std::uint32_t nextId_ = 1;
};

bool isSeqPacketSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_SEQPACKET;
}

int usage() {
  std::fputs("corvane-capture is started by the Corvane Utility programs, not by hand.\n"
             "usage: corvane-capture --parent PID   (file descriptor 3: the program's socket)\n"
             "       corvane-capture --version\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  keepOnlyRawCapture();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("corvane-capture %s\n%s\n", corvane::kProgramVersion, pcap_lib_version());
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--parent") != 0) return usage();
  char* end = nullptr;
  const long parent = std::strtol(argv[2], &end, 10);
  if (*end != '\0' || parent <= 1) return usage();
  // Nothing but the socket stays open: no descriptor of the program leaks in.
  ::closefrom(kHelperSocketFd + 1);
  // Started by a parent that is gone already, or not as a program's helper.
  if (::getppid() != static_cast<pid_t>(parent) || !isSeqPacketSocket(kHelperSocketFd)) return usage();
  Helper(kHelperSocketFd, static_cast<pid_t>(parent)).run();
  return 0;
}
