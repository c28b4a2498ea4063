// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-sim: the simulated adapters of a scenario answering on real
// interfaces through libpcap, for end-to-end tests over a veth pair and for
// trying the program without adapters.
//
//   corvane-sim --interface IF [--interface IF2 ...] (--scenario NAME | --file F) [-v]
//
// The n-th --interface carries the scenario's n-th card; cards without an
// interface are left out. Stops cleanly on SIGINT and SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/version_text.h"
#include "link/capture_filter.h"
#include "link/capture_setup.h"
#include "link/pcap_backend.h"
#include "platform/clock.h"
#include "platform/mac.h"
#include "sim/scenario.h"

namespace {

using corvane::formatMac;
using corvane::macFromBytes;

// A signal handler may write only a few kinds of object, and volatile sig_atomic_t is one of them.
// run() tests the flag between passes, so a pass already under way finishes first.
volatile std::sig_atomic_t stopRequested = 0;

// Sets the flag and leaves the rest to run(), because printing or freeing memory inside a signal
// handler is not async-signal-safe.
void requestStop(int) { stopRequested = 1; }

struct Options {
  std::vector<std::string> interfaces;
  std::string scenario;
  bool verbose = false;
};

// Exit status for a bad command line or a scenario that does not load; an interface that cannot be
// opened gives 1 instead.
constexpr int kUsageError = 2;
// Passed to dispatch() as the frame limit for one port in one pass, so that a busy interface does
// not hold up the other ports or the replies that have come due.
constexpr int kFramesPerPass = 64;

void printUsage(std::FILE* out) {
  std::fputs(
      "usage: corvane-sim --interface IF [--interface IF2 ...] (--scenario NAME | --file FILE) [-v]\n"
      "  Answers as the scenario's simulated powerline adapters on real interfaces.\n"
      "  --interface IF   the interface of the next card of the scenario (repeat for more cards)\n"
      "  --scenario NAME  a named scenario:",
      out);
  for (const auto& name : corvane::sim::scenarioNames()) std::fprintf(out, " %s", name.c_str());
  std::fputs(
      "\n  --file FILE      a scenario in a JSON file (see docs/simulator.md)\n"
      "  -v               log every frame answered\n"
      "  --version        the program's version and the versions of its libraries\n"
      "  Needs root, or the capture capabilities of its own (it answers as other stations).\n",
      out);
}

// Both --scenario and --file fill the same field, and loadScenario() tries it as a built-in name
// before it tries it as a path. "--file hp1" therefore loads the built-in scenario. A second use
// of either option is refused.
bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // When an option that takes a value comes last, this is false and the option falls through to
    // the final else, so argv is not read past its end.
    const bool hasValue = i + 1 < argc;
    if (arg == "-v" || arg == "--verbose") options.verbose = true;
    else if (arg == "--interface" && hasValue) options.interfaces.push_back(argv[++i]);
    else if ((arg == "--scenario" || arg == "--file") && hasValue && options.scenario.empty())
      options.scenario = argv[++i];
    else return false;
  }
  return !options.interfaces.empty() && !options.scenario.empty();
}

// One card of the scenario on one real interface.
struct Port {
  std::string interface;
  std::unique_ptr<corvane::link::RawHandle> handle;
  // Null when the card has no local device. Frames are still read from the interface then, but
  // nothing answers them.
  std::shared_ptr<corvane::sim::EthernetPort> station;
};

struct Outgoing {
  // An absolute time on the clock that sendDue() reads, not a delay.
  std::uint64_t dueMs;
  // Index into ports_: a reply leaves by the interface on which its request arrived.
  std::size_t port;
  std::vector<std::uint8_t> frame;
};

// The EtherType is read high byte first, but the AV message type low byte first: bytes 0x00 0xA0
// at offsets 15 and 16 print as 0xA000. In a HomePlug frame, offset 15 is the type of the first
// entry. A frame under 14 bytes prints as EtherType 0x0000.
std::string describeFrame(const std::vector<std::uint8_t>& f) {
  char text[160];
  const unsigned etherType = f.size() >= 14 ? (f[12] << 8) | f[13] : 0;
  if (etherType == corvane::link::kEtherTypeHomePlugAv && f.size() >= 17)
    std::snprintf(text, sizeof text, "AV 0x%04X", f[15] | (f[16] << 8));
  else if (etherType == corvane::link::kEtherTypeHomePlug && f.size() >= 16)
    std::snprintf(text, sizeof text, "HomePlug entry 0x%02X", f[15]);
  else
    std::snprintf(text, sizeof text, "EtherType 0x%04X", etherType);
  return text;
}

// Runs everything on one thread. open() must succeed before run(); from then on each pass hands
// received frames to the stations, queues their replies by due time and sends those that are due.
// The scenario is held by reference and must outlive this object.
class Simulator {
 public:
  Simulator(corvane::sim::Scenario& scenario, bool verbose) : scenario_(scenario), verbose_(verbose) {}

  bool open(const std::vector<std::string>& interfaces) {
    const auto& cards = scenario_.cards();
    // Checked before anything is opened, because the loop below uses the interface's position as
    // an index into the cards.
    if (interfaces.size() > cards.size()) {
      std::fprintf(stderr, "corvane-sim: the scenario has %zu card(s) but %zu interfaces were given\n",
                   cards.size(), interfaces.size());
      return false;
    }
    for (std::size_t i = 0; i < interfaces.size(); ++i)
      if (!openPort(interfaces[i], cards[i])) return false;
    for (std::size_t i = interfaces.size(); i < cards.size(); ++i)
      std::fprintf(stderr, "corvane-sim: card %zu (%s) has no interface and stays unplugged\n", i,
                   cards[i].interface.c_str());
    return true;
  }

  void run() {
    while (!stopRequested) {
      bool busy = false;
      // The |= operator does not short-circuit, so every port is read in each pass even when an
      // earlier one was busy.
      for (std::size_t i = 0; i < ports_.size(); ++i) busy |= receive(i);
      busy |= sendDue();
      // Sleeps only after a pass that neither received nor sent. An idle loop therefore wakes
      // about once a millisecond, which also limits how exactly a reply meets its due time.
      if (!busy) clock_.sleepMs(1);
    }
  }

 private:
  bool openPort(const std::string& interface, const corvane::sim::SimCard& card) {
    corvane::link::OpenError error;
    auto handle = pcap_.open(interface, corvane::link::OpenParams{}, error);
    if (!handle) {
      std::fprintf(stderr, "corvane-sim: cannot open %s: %s\n", interface.c_str(), error.text.c_str());
      if (error.permissionDenied)
        std::fputs("corvane-sim: run it as root, or give it the capture capabilities with\n"
                   "  sudo setcap cap_net_raw,cap_net_admin+eip corvane-sim\n",
                   stderr);
      return false;
    }
    std::string filterError;
    if (!handle->setFilter(corvane::link::captureFilter(), filterError)) {
      std::fprintf(stderr, "corvane-sim: cannot filter %s: %s\n", interface.c_str(), filterError.c_str());
      return false;
    }
    Port port{interface, std::move(handle), nullptr};
    if (card.localDevice) port.station = std::make_shared<corvane::sim::EthernetPort>(card.localDevice);
    ports_.push_back(std::move(port));
    if (verbose_)
      std::printf("corvane-sim: %s carries card %s (local device %s)\n", interface.c_str(), card.interface.c_str(),
                  card.localDevice ? formatMac(card.localDevice->mac()).c_str() : "none");
    return true;
  }

  bool receive(std::size_t index) {
    Port& port = ports_[index];
    // The due time counts from the moment the station calls reply: a call at 1000 ms with a delay
    // of 5 is due at 1005. Nothing is sent from inside dispatch().
    const corvane::link::ReplyFn reply = [this, index](std::vector<std::uint8_t> frame, unsigned delayMs) {
      queue(Outgoing{clock_.nowMs() + delayMs, index, std::move(frame)});
    };
    const int taken = port.handle->dispatch(kFramesPerPass, [&](const std::uint8_t* bytes, std::size_t length) {
      if (port.station) port.station->onFrame(bytes, length, reply);
    });
    // An error is reported but counts as an idle pass, so a failing interface does not keep the
    // loop from sleeping.
    if (taken < 0) std::fprintf(stderr, "corvane-sim: %s: %s\n", port.interface.c_str(),
                                port.handle->lastError().c_str());
    return taken > 0;
  }

  // Searches from the back, where most new replies belong. With 10, 20 and 20 queued, a new 15
  // goes after the 10 and a new 20 goes last. sendDue() relies on the front being the earliest.
  void queue(Outgoing out) {
    // Ordered by due time; equal times keep the order in which they were made.
    auto at = outgoing_.end();
    while (at != outgoing_.begin() && std::prev(at)->dueMs > out.dueMs) --at;
    outgoing_.insert(at, std::move(out));
  }

  bool sendDue() {
    bool sent = false;
    // The clock is read again for each reply, so one that comes due while others are being sent
    // still goes out in this call.
    while (!outgoing_.empty() && outgoing_.front().dueMs <= clock_.nowMs()) {
      // Taken off the queue before sending, so a reply whose send fails is reported and dropped,
      // not tried again.
      const Outgoing out = std::move(outgoing_.front());
      outgoing_.pop_front();
      Port& port = ports_[out.port];
      if (!port.handle->send(out.frame.data(), out.frame.size()))
        std::fprintf(stderr, "corvane-sim: %s: send failed: %s\n", port.interface.c_str(),
                     port.handle->lastError().c_str());
      else if (verbose_)
        std::printf("%s: answered %s from %s to %s (%zu bytes)\n", port.interface.c_str(),
                    describeFrame(out.frame).c_str(), formatMac(macFromBytes(out.frame.data() + 6)).c_str(),
                    formatMac(macFromBytes(out.frame.data())).c_str(), out.frame.size());
      // Set after a failed send as well: the queue has moved on, so the pass counts as busy.
      sent = true;
    }
    if (sent && verbose_) std::fflush(stdout);
    return sent;
  }

  corvane::sim::Scenario& scenario_;
  bool verbose_;
  // The same clock instance that main() gives to loadScenario(), so device timers and due times
  // agree.
  corvane::SystemClock& clock_ = corvane::SystemClock::instance();
  corvane::link::PcapBackend pcap_;
  std::vector<Port> ports_;
  std::deque<Outgoing> outgoing_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Help and version are recognised only as the sole argument; beside other options parseOptions()
  // refuses them.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    printUsage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(corvane::app::versionText("corvane-sim").c_str(), stdout);
    return 0;
  }
  if (!parseOptions(argc, argv, options)) {
    printUsage(stderr);
    return kUsageError;
  }
  std::string error;
  auto scenario = corvane::sim::loadScenario(options.scenario, corvane::SystemClock::instance(), error);
  if (!scenario) {
    std::fprintf(stderr, "corvane-sim: %s\n", error.c_str());
    return kUsageError;
  }
  // The empty braces zero the structure, so no flags are set and no further signals are blocked.
  // The handlers are in place before the interfaces open, so a signal during opening makes run()
  // return at once.
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  Simulator simulator(*scenario, options.verbose);
  if (!simulator.open(options.interfaces)) return 1;
  // It answers as other stations, which the capture helper would refuse:
  // it captures in process, and needs nothing more once its handles are open.
  corvane::link::dropCapabilities("corvane-sim");
  std::printf("corvane-sim: scenario %s ready\n", scenario->name().c_str());
  // Flushed because output to a pipe is buffered, and a script may wait for this line before it
  // sends frames. It appears only once all the given interfaces are open.
  std::fflush(stdout);
  simulator.run();
  if (options.verbose) std::puts("corvane-sim: stopped");
  return 0;
}
