#include "link/pcap_backend.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <pcap/pcap.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace corvane::link {

namespace {

// The kernel's hardware type of an interface (1 = Ethernet), -1 if unknown.
int hardwareType(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return -1;
  std::ifstream in("/sys/class/net/" + name + "/type");
  int type = -1;
  if (!(in >> type)) return -1;
  return type;
}

class PcapHandle final : public RawHandle {
 public:
  explicit PcapHandle(pcap_t* pcap) : pcap_(pcap) {}
  ~PcapHandle() override { pcap_close(pcap_); }

  bool setFilter(std::span<const FilterInstruction> program, std::string& error) override {
    std::vector<bpf_insn> instructions;
    for (const auto& in : program) instructions.push_back({in.code, in.jt, in.jf, in.k});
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
  int dispatch(int maxFrames, const FrameSink& sink) override {
    struct Context {
      const FrameSink* sink;
    } context{&sink};
    auto callback = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
      auto* ctx = reinterpret_cast<Context*>(user);
      (*ctx->sink)(bytes, header->caplen);
    };
    return pcap_dispatch(pcap_, maxFrames, callback, reinterpret_cast<u_char*>(&context));
  }
  std::string lastError() const override { return pcap_geterr(pcap_); }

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
  devices.clear();
  for (pcap_if_t* dev = all; dev; dev = dev->next) {
    if (dev->flags & PCAP_IF_LOOPBACK) continue;
    if (std::strcmp(dev->name, "any") == 0) continue;
    if (hardwareType(dev->name) != ARPHRD_ETHER) continue;
    devices.push_back({dev->name, dev->description ? dev->description : ""});
  }
  pcap_freealldevs(all);
  return true;
}

bool PcapBackend::queryMac(const std::string& name, Mac& mac) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  const bool ok = ::ioctl(fd, SIOCGIFHWADDR, &request) == 0;
  ::close(fd);
  if (!ok) return false;
  std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
  return true;
}

std::unique_ptr<RawHandle> PcapBackend::open(const std::string& name, const OpenParams& params,
                                             OpenError& error) {
  char errbuf[PCAP_ERRBUF_SIZE] = {};
  pcap_t* pcap = pcap_create(name.c_str(), errbuf);
  if (!pcap) {
    error.text = errbuf;
    return nullptr;
  }
  pcap_set_snaplen(pcap, params.snapLength);
  pcap_set_promisc(pcap, params.promiscuous ? 1 : 0);
  pcap_set_timeout(pcap, params.timeoutMs);
  pcap_set_immediate_mode(pcap, params.immediate ? 1 : 0);
  const int status = pcap_activate(pcap);
  if (status < 0) {
    error.permissionDenied = status == PCAP_ERROR_PERM_DENIED;
    error.text = std::string(pcap_statustostr(status)) + ": " + pcap_geterr(pcap);
    pcap_close(pcap);
    return nullptr;
  }
  if (params.nonBlocking && pcap_setnonblock(pcap, 1, errbuf) != 0) {
    error.text = errbuf;
    pcap_close(pcap);
    return nullptr;
  }
  return std::make_unique<PcapHandle>(pcap);
}

}  // namespace corvane::link
