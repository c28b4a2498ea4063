// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated powerline: the mains wiring between simulated adapters.
// Adapters that hold the same network key (and speak the same family) hear
// each other; an adapter whose key changes leaves its old network and joins
// the new one at once. Each card's Ethernet cable ends at one adapter, its
// EthernetPort, which the link layer's SimWire (or corvane-sim on a real
// interface) feeds with the frames the program sends.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "link/sim_wire.h"
#include "platform/mac.h"
#include "security/keys.h"

namespace corvane::sim {

enum class DeviceFamily { HomePlug1, Turbo, Av };

// Faults the medium applies to every frame that crosses it, for fault tests.
struct MediumFaults {
  double lossRate = 0.0;         // 0..1, a frame is dropped
  double duplicationRate = 0.0;  // 0..1, a frame arrives twice
  unsigned extraDelayMs = 0;     // added to every crossing
  bool localToo = false;         // also the local device's answers on its own cable
};

class Medium;

// A simulated adapter. Implementations keep their own state (keys, flash)
// behind their own mutex: the medium calls them from whichever thread sent.
// They never hold that mutex while calling the medium, which in turn asks
// every adapter for its key.
class PowerlineDevice {
 public:
  virtual ~PowerlineDevice() = default;
  virtual Mac mac() const = 0;
  virtual DeviceFamily family() const = 0;
  // The key that decides which network the device is on (16 bytes for AV,
  // the first 8 for HomePlug 1.0 and Turbo).
  virtual security::KeyBlock networkKey() const = 0;
  // False while the adapter restarts: the medium then leaves it out.
  virtual bool onPowerline() const { return true; }

  // A frame from the device's own Ethernet port: the program speaking to its
  // local device. `reply` puts an answer on that Ethernet segment.
  virtual void fromEthernet(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) = 0;
  // A frame that another adapter of the same network carried over the
  // powerline (a bridged request). `reply` carries an answer back to the
  // Ethernet segment of the adapter that bridged the request.
  virtual void fromPowerline(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) = 0;

  // Set by Medium::add.
  void setMedium(Medium* medium) { medium_.store(medium); }
  Medium* medium() const { return medium_.load(); }

 private:
  std::atomic<Medium*> medium_{nullptr};  // cleared when the adapter is unplugged
};

class Medium {
 public:
  explicit Medium(unsigned replyLatencyMs = 1);

  void add(std::shared_ptr<PowerlineDevice> device);
  void remove(const Mac& mac);  // the adapter was unplugged
  std::shared_ptr<PowerlineDevice> find(const Mac& mac) const;
  std::vector<std::shared_ptr<PowerlineDevice>> devices() const;

  // The other adapters that `from` currently hears: same family, same key.
  // HomePlug 1.0 and Turbo adapters speak the same frames and count as one
  // family here; HomePlug AV adapters only hear HomePlug AV adapters.
  std::vector<std::shared_ptr<PowerlineDevice>> peersOf(const PowerlineDevice& from) const;
  // Every other adapter of the family on the wiring, whatever its key: the
  // ones a message protected by a device key can still reach.
  std::vector<std::shared_ptr<PowerlineDevice>> onSameWiring(const PowerlineDevice& from) const;

  // Carries a frame from `from` to the peers it addresses (its destination,
  // or every peer for a group address), each answering through `reply`.
  // Each crossing, there and back, costs the latency and suffers the faults.
  void bridge(const PowerlineDevice& from, const std::uint8_t* frame, std::size_t length,
              const link::ReplyFn& reply);
  // A local device's own answer on its cable: the latency, and the faults
  // only when MediumFaults::localToo is set.
  void answerLocally(const link::ReplyFn& reply, std::vector<std::uint8_t> frame);
  // One draw of the loss fault for a message carried over the powerline
  // (a key handed to a remote adapter): true when it arrives.
  bool carries();

  // Link rates between two adapters in Mbit/s, as a scenario sets them
  // (symmetric unless set both ways); 0 when unset.
  void setRate(const Mac& a, const Mac& b, double mbps);
  double rate(const Mac& from, const Mac& to) const;

  unsigned replyLatencyMs() const { return latencyMs_; }
  void setFaults(const MediumFaults& faults);
  MediumFaults faults() const;

 private:
  // How many copies of one crossing arrive (0, 1 or 2) and its extra delay.
  struct Crossing {
    int copies;
    unsigned delayMs;
  };
  Crossing drawCrossing();
  // An answer crossing back to the Ethernet side, with the faults applied.
  void deliverBack(const link::ReplyFn& reply, const std::vector<std::uint8_t>& frame, unsigned delayMs);

  struct Rate {
    Mac from, to;
    double mbps;
  };

  mutable std::mutex mutex_;  // guards devices_, rates_, faults_ and random_
  std::vector<std::shared_ptr<PowerlineDevice>> devices_;
  std::vector<Rate> rates_;
  unsigned latencyMs_;
  MediumFaults faults_;
  std::mt19937 random_{12345};
};

// Connects an adapter's Ethernet side to the link layer's wire: the frames
// the program sends on the card reach the adapter's fromEthernet().
class EthernetPort final : public link::WireStation {
 public:
  explicit EthernetPort(std::shared_ptr<PowerlineDevice> device) : device_(std::move(device)) {}
  void onFrame(const std::uint8_t* frame, std::size_t length, const link::ReplyFn& reply) override {
    device_->fromEthernet(frame, length, reply);
  }
  const std::shared_ptr<PowerlineDevice>& device() const { return device_; }

 private:
  std::shared_ptr<PowerlineDevice> device_;
};

}  // namespace corvane::sim
