// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/host_macs.h"

namespace corvane::diagnostics {

// Walks the cards in order and keeps the text of each non-zero address that passes the filter;
// `present` is tested before the call because an empty std::function throws when called.
std::vector<std::string> buildHostMacList(const link::Link& link, const LocalDevicePresent& present) {
  std::vector<std::string> list;
  for (int card = 0; card < link.adapterCount(); ++card) {
    const Mac& mac = link.cardMac(card);
    if (mac == kZeroMac || (present && !present(card))) continue;
    std::string text = formatMac(mac);
    if (text.size() > kHostMacTextMax) text.resize(kHostMacTextMax);
    list.push_back(std::move(text));
  }
  return list;
}

}  // namespace corvane::diagnostics
