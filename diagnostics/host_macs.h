// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// hostMacList: the MAC text of every network card that has a local device,
// in card order, as the diagnostics builder renews it and the QoS page shows
// its first entry. The caller holds the device lock while the card table is read.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "link/adapter_table.h"

namespace corvane::diagnostics {

inline constexpr std::size_t kHostMacTextMax = 263;  // longest entry

// Whether the card has a local device; discovery answers it from its card records.
using LocalDevicePresent = std::function<bool(int card)>;

// Cards whose address is all zero are left out. Without `present` every
// other card counts, which is all that can be said before local devices are known.
std::vector<std::string> buildHostMacList(const link::Link& link, const LocalDevicePresent& present = {});

}  // namespace corvane::diagnostics
