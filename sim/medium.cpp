// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/medium.h"

#include <algorithm>

namespace corvane::sim {

namespace {

// HomePlug 1.0 and Turbo share their frames; HomePlug AV is a medium of its own.
bool sameFamily(DeviceFamily a, DeviceFamily b) {
  // HomePlug1 against Turbo compares false with false and matches; either of them against Av does
  // not.
  return (a == DeviceFamily::Av) == (b == DeviceFamily::Av);
}

bool sameKey(const PowerlineDevice& a, const PowerlineDevice& b) {
  // The length comes from the first adapter alone, so callers must have matched the families
  // first, as peersOf() does through onSameWiring(). Bytes beyond it are ignored.
  const std::size_t length =
      a.family() == DeviceFamily::Av ? security::kAvKeyLength : security::kHp1KeyLength;
  const security::KeyBlock ka = a.networkKey();
  const security::KeyBlock kb = b.networkKey();
  return std::equal(ka.begin(), ka.begin() + length, kb.begin());
}

// The lowest bit of the first byte marks multicast and broadcast: FF has it set, 00 does not.
bool isGroupAddress(const Mac& mac) { return (mac[0] & 0x01) != 0; }

}  // namespace

Medium::Medium(unsigned replyLatencyMs) : latencyMs_(replyLatencyMs) {}

void Medium::add(std::shared_ptr<PowerlineDevice> device) {
  if (!device) return;
  std::lock_guard lock(mutex_);
  const Mac mac = device->mac();
  // A new adapter replaces one with the same address, which keeps addresses unique and find()
  // unambiguous.
  std::erase_if(devices_, [&](const auto& d) { return d->mac() == mac; });
  device->setMedium(this);
  devices_.push_back(std::move(device));
}

void Medium::remove(const Mac& mac) {
  std::lock_guard lock(mutex_);
  // The pointer is cleared before the list lets go, because others may still hold the adapter and
  // call its medium().
  for (const auto& d : devices_)
    if (d->mac() == mac) d->setMedium(nullptr);
  std::erase_if(devices_, [&](const auto& d) { return d->mac() == mac; });
}

std::shared_ptr<PowerlineDevice> Medium::find(const Mac& mac) const {
  std::lock_guard lock(mutex_);
  for (const auto& d : devices_)
    if (d->mac() == mac) return d;
  return nullptr;
}

std::vector<std::shared_ptr<PowerlineDevice>> Medium::devices() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can walk it without the lock while adapters come and go.
  return devices_;
}

std::vector<std::shared_ptr<PowerlineDevice>> Medium::onSameWiring(const PowerlineDevice& from) const {
  // The devices' own locks are taken outside the medium's.
  std::vector<std::shared_ptr<PowerlineDevice>> result = devices();
  std::erase_if(result, [&](const auto& d) {
    return d.get() == &from || !sameFamily(d->family(), from.family()) || !d->onPowerline();
  });
  return result;
}

std::vector<std::shared_ptr<PowerlineDevice>> Medium::peersOf(const PowerlineDevice& from) const {
  std::vector<std::shared_ptr<PowerlineDevice>> result = onSameWiring(from);
  // Keys are read anew on each call, so a changed key counts from the next frame on.
  std::erase_if(result, [&](const auto& d) { return !sameKey(*d, from); });
  return result;
}

void Medium::bridge(const PowerlineDevice& from, const std::uint8_t* frame, std::size_t length,
                    const link::ReplyFn& reply) {
  if (!frame || length < 6) return;
  const Mac destination = macFromBytes(frame);
  for (const auto& peer : peersOf(from)) {
    if (!isGroupAddress(destination) && peer->mac() != destination) continue;
    // Drawn for each peer, so one can miss a group frame that another hears. The peer gets the
    // frame at once and its outward delay is added to the answer: with latency 1 and extra delay
    // 5, an immediate answer arrives after 6 + 6 = 12 ms.
    const Crossing there = drawCrossing();
    // Holds copies of the reply function and the delay, so it still works if a peer answers after
    // bridge() has returned.
    const link::ReplyFn back = [this, reply, delay = there.delayMs](std::vector<std::uint8_t> answer,
                                                                    unsigned delayMs) {
      deliverBack(reply, answer, delay + delayMs);
    };
    for (int copy = 0; copy < there.copies; ++copy) peer->fromPowerline(frame, length, back);
  }
}

void Medium::answerLocally(const link::ReplyFn& reply, std::vector<std::uint8_t> frame) {
  if (!faults().localToo) {
    reply(std::move(frame), latencyMs_);
    return;
  }
  // Passes no delay, because deliverBack() adds the latency itself.
  deliverBack(reply, frame, 0);
}

bool Medium::carries() { return drawCrossing().copies > 0; }

void Medium::deliverBack(const link::ReplyFn& reply, const std::vector<std::uint8_t>& frame, unsigned delayMs) {
  const Crossing back = drawCrossing();
  for (int copy = 0; copy < back.copies; ++copy) reply(frame, delayMs + back.delayMs);
}

Medium::Crossing Medium::drawCrossing() {
  // The lock also covers random_, whose state changes with each draw.
  std::lock_guard lock(mutex_);
  Crossing crossing{1, latencyMs_ + faults_.extraDelayMs};
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // Duplication is drawn only for a frame that was not lost. With loss 0.1 and duplication 0.2,
  // 10% vanish, 18% arrive twice and 72% once. A rate of zero uses up no random number.
  if (faults_.lossRate > 0 && uniform(random_) < faults_.lossRate) crossing.copies = 0;
  else if (faults_.duplicationRate > 0 && uniform(random_) < faults_.duplicationRate) crossing.copies = 2;
  return crossing;
}

void Medium::setRate(const Mac& a, const Mac& b, double mbps) {
  std::lock_guard lock(mutex_);
  for (auto& r : rates_)
    if (r.from == a && r.to == b) {
      r.mbps = mbps;
      return;
    }
  rates_.push_back({a, b, mbps});
}

double Medium::rate(const Mac& from, const Mac& to) const {
  std::lock_guard lock(mutex_);
  // The exact direction wins over the reverse one. If only A to B is set, to 200, B to A also
  // reads 200; once B to A has its own entry, that one counts.
  for (const auto& r : rates_)
    if (r.from == from && r.to == to) return r.mbps;
  for (const auto& r : rates_)
    if (r.from == to && r.to == from) return r.mbps;
  return 0;
}

void Medium::setFaults(const MediumFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
}

MediumFaults Medium::faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

}  // namespace corvane::sim
