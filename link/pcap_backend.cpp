// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/pcap_backend.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <pcap/pcap.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

namespace corvane::link {

namespace {

constexpr const char* kAnyDevice = "any";

struct HardwareAddress {
  int type;  // ARPHRD_* of the interface
  Mac mac;
};

// The interface's hardware type and address, asked of the kernel through a
// socket of the calling thread's namespace.
std::optional<HardwareAddress> hardwareAddress(const std::string& name) {
  // IFNAMSIZ is 16 on Linux and includes the closing zero, so at most 15 characters fit; the zero
  // comes from the cleared request.
  if (name.empty() || name.size() >= IFNAMSIZ) return std::nullopt;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  ifreq request{};
  std::memcpy(request.ifr_name, name.c_str(), name.size());
  const bool ok = ::ioctl(fd, SIOCGIFHWADDR, &request) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  // For this request the kernel puts the ARPHRD_* type into sa_family, where an address family
  // would normally stand.
  HardwareAddress address{request.ifr_hwaddr.sa_family, {}};
  std::memcpy(address.mac.data(), request.ifr_hwaddr.sa_data, address.mac.size());
  return address;
}

// "<status text>: <library detail>", the detail left out when it says nothing more.
std::string statusText(pcap_t* pcap, int status) {
  std::string text = pcap_statustostr(status);
  const std::string detail = pcap_geterr(pcap);
  if (!detail.empty() && detail != text) text += ": " + detail;
  return text;
}

std::vector<bpf_insn> toBpf(std::span<const FilterInstruction> program) {
  std::vector<bpf_insn> instructions;
  instructions.reserve(program.size());
  for (const auto& in : program) instructions.push_back({in.code, in.jt, in.jf, in.k});
  return instructions;
}

class PcapHandle final : public RawHandle {
 public:
  explicit PcapHandle(pcap_t* pcap) : pcap_(pcap) {}
  ~PcapHandle() override { pcap_close(pcap_); }
  PcapHandle(const PcapHandle&) = delete;
  PcapHandle& operator=(const PcapHandle&) = delete;

  bool setFilter(std::span<const FilterInstruction> program, std::string& error) override {
    std::vector<bpf_insn> instructions = toBpf(program);
    // The filter program only points into the local vector, which therefore has to live until
    // pcap_setfilter returns.
    bpf_program compiled{static_cast<u_int>(instructions.size()), instructions.data()};
    if (pcap_setfilter(pcap_, &compiled) != 0) {
      error = pcap_geterr(pcap_);
      return false;
    }
    return true;
  }
  bool send(const std::uint8_t* bytes, std::size_t length) override {
    return pcap_sendpacket(pcap_, bytes, static_cast<int>(length)) == 0;
  }
  // libpcap takes a plain function and one user pointer, so the sink's address travels through
  // that pointer; it stays valid because the sink outlives the call. caplen is the number of bytes
  // captured, which the snap length can make smaller than the frame, and reading beyond it would
  // leave the buffer. The result is libpcap's own: the number of frames, or a negative value for
  // an error.
  int dispatch(int maxFrames, const FrameSink& sink) override {
    auto callback = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
      (*reinterpret_cast<const FrameSink*>(user))(bytes, header->caplen);
    };
    return pcap_dispatch(pcap_, maxFrames, callback,
                         reinterpret_cast<u_char*>(const_cast<FrameSink*>(&sink)));
  }
  std::string lastError() const override { return pcap_geterr(pcap_); }
  // On Linux the descriptor is the packet socket, readable while its ring holds frames.
  int selectableFd() const override { return pcap_get_selectable_fd(pcap_); }

 private:
  pcap_t* pcap_;
};

}  // namespace

bool PcapBackend::listDevices(std::vector<CaptureDevice>& devices, std::string& error) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_if_t* all = nullptr;
  if (pcap_findalldevs(&all, errbuf) != 0) {
    error = errbuf;
    return false;
  }
  // Emptied only once libpcap has given a list, so a failure leaves the caller's old entries.
  devices.clear();
  for (pcap_if_t* dev = all; dev; dev = dev->next) {
    if ((dev->flags & PCAP_IF_LOOPBACK) || std::strcmp(dev->name, kAnyDevice) == 0) continue;
    const auto address = hardwareAddress(dev->name);
    // The hardware type decides what counts as a card: a tunnel without an Ethernet type drops out
    // here, as does an interface that vanished since the listing.
    if (!address || address->type != ARPHRD_ETHER) continue;
    devices.push_back({dev->name, dev->description ? dev->description : "", ::if_nametoindex(dev->name)});
  }
  pcap_freealldevs(all);
  return true;
}

bool PcapBackend::queryMac(const std::string& name, Mac& mac) {
  const auto address = hardwareAddress(name);
  if (!address) return false;
  mac = address->mac;
  return true;
}

// Gives a capture that is active and in non-blocking mode, whatever params.nonBlocking says; the
// caller owns it and must close it. The options are set between pcap_create and pcap_activate, as
// libpcap refuses them on an active capture. A failure after creation closes the handle here.
pcap* activateCapture(const std::string& name, const OpenParams& params, OpenError& error) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* pcap = pcap_create(name.c_str(), errbuf);
  if (!pcap) {
    error.text = errbuf;
    return nullptr;
  }
  pcap_set_snaplen(pcap, params.snapLength);
  pcap_set_promisc(pcap, params.promiscuous ? 1 : 0);
  pcap_set_timeout(pcap, params.timeoutMs);
  // Without immediate mode a reply waits in the kernel until a buffer fills or times out.
  pcap_set_immediate_mode(pcap, params.immediate ? 1 : 0);
  const int status = pcap_activate(pcap);
  // Negative is an error, positive a warning with the capture running, 0 plain success.
  if (status < 0) {
    error.permissionDenied = status == PCAP_ERROR_PERM_DENIED || status == PCAP_ERROR_PROMISC_PERM_DENIED;
    // The text is fetched before pcap_close, since the detail is stored in the handle.
    error.text = name + ": " + statusText(pcap, status);
    pcap_close(pcap);
    return nullptr;
  }
  if (status > 0) error.warning = name + ": " + statusText(pcap, status);
  // On Linux the read time-out never ends an idle read: polling needs non-blocking mode.
  if (pcap_setnonblock(pcap, 1, errbuf) != 0) {
    error.text = name + ": " + errbuf;
    pcap_close(pcap);
    return nullptr;
  }
  return pcap;
}

// Differs from queryMac in also requiring the Ethernet hardware type, so the loopback interface
// gives nothing here.
std::optional<Mac> ethernetAddress(const std::string& name) {
  const auto address = hardwareAddress(name);
  if (!address || address->type != ARPHRD_ETHER) return std::nullopt;
  return address->mac;
}

std::unique_ptr<RawHandle> PcapBackend::open(const std::string& name, const OpenParams& params,
                                             OpenError& error) {
  pcap_t* pcap = activateCapture(name, params, error);
  if (!pcap) return nullptr;
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  // activateCapture has already switched to non-blocking mode, so only a blocking handle needs a
  // change: it is switched back.
  if (!params.nonBlocking && pcap_setnonblock(pcap, 0, errbuf) != 0) {
    error.text = name + ": " + errbuf;
    pcap_close(pcap);
    return nullptr;
  }
  return std::make_unique<PcapHandle>(pcap);
}

}  // namespace corvane::link
