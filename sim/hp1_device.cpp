#include "sim/hp1_device.h"

namespace corvane::sim {

// Placeholder until the HomePlug 1.0 / Turbo models exist.
std::shared_ptr<PowerlineDevice> makeHp1Device(const Hp1DeviceConfig&) { return nullptr; }

}  // namespace corvane::sim
