// The medium's behaviour as sim/medium.h promises it, for these tests only.
// Every definition is weak: where the real medium is built, the linker takes
// it instead and these tests run against it unchanged.
#include <algorithm>

#include "sim/medium.h"

// Keeps devices and link rates in lists guarded by one mutex, and carries frames between devices.
// bridge() hands a frame to the sender's peers, those of the same family and network key, and adds
// the latency to their replies. It works on a copy of the device list, so the lock is not held
// while a device handles a frame and calls back into the medium.
#define CORVANE_TEST_WEAK __attribute__((weak))

namespace corvane::sim {

CORVANE_TEST_WEAK void Medium::add(std::shared_ptr<PowerlineDevice> device) {
  // Done before the device is listed, so no frame can reach it through this medium while it has
  // none set.
  device->setMedium(this);
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

CORVANE_TEST_WEAK void Medium::remove(const Mac& mac) {
  std::lock_guard lock(mutex_);
  std::erase_if(devices_, [&](const auto& device) { return device->mac() == mac; });
}

CORVANE_TEST_WEAK std::shared_ptr<PowerlineDevice> Medium::find(const Mac& mac) const {
  std::lock_guard lock(mutex_);
  for (const auto& device : devices_)
    if (device->mac() == mac) return device;
  return nullptr;
}

CORVANE_TEST_WEAK std::vector<std::shared_ptr<PowerlineDevice>> Medium::devices() const {
  std::lock_guard lock(mutex_);
  return devices_;
}

CORVANE_TEST_WEAK std::vector<std::shared_ptr<PowerlineDevice>> Medium::peersOf(const PowerlineDevice& from) const {
  std::vector<std::shared_ptr<PowerlineDevice>> peers;
  for (const auto& device : devices()) {
    if (device.get() != &from && device->family() == from.family() && device->networkKey() == from.networkKey())
      peers.push_back(device);
  }
  return peers;
}

CORVANE_TEST_WEAK void Medium::bridge(const PowerlineDevice& from, const std::uint8_t* frame, std::size_t length,
                                      const link::ReplyFn& reply) {
  // Fewer than 6 bytes hold no complete destination address.
  if (length < 6) return;
  const Mac destination = macFromBytes(frame);
  // Holds its own copy of reply; with latency 1 and extra 5 the caller gets 6.
  const link::ReplyFn delayed = [reply, latency = latencyMs_](std::vector<std::uint8_t> answer, unsigned extra) {
    reply(std::move(answer), latency + extra);
  };
  for (const auto& peer : peersOf(from))
    if (destination == kBroadcastMac || destination == peer->mac()) peer->fromPowerline(frame, length, delayed);
}

CORVANE_TEST_WEAK void Medium::setRate(const Mac& a, const Mac& b, double mbps) {
  std::lock_guard lock(mutex_);
  rates_.push_back({a, b, mbps});
}

CORVANE_TEST_WEAK double Medium::rate(const Mac& from, const Mac& to) const {
  std::lock_guard lock(mutex_);
  // Searched from the newest entry back, so a later setRate for the same pair wins. The opposite
  // direction counts only when this one has no entry, and an unknown pair gives 0.
  for (auto it = rates_.rbegin(); it != rates_.rend(); ++it)
    if (it->from == from && it->to == to) return it->mbps;
  for (auto it = rates_.rbegin(); it != rates_.rend(); ++it)
    if (it->from == to && it->to == from) return it->mbps;
  return 0.0;
}

CORVANE_TEST_WEAK void Medium::setFaults(const MediumFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
}

}  // namespace corvane::sim
