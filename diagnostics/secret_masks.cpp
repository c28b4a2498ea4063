// SPDX-License-Identifier: GPL-3.0-or-later
#include "diagnostics/secret_masks.h"

#include "security/keys.h"
#include "store/database.h"

namespace corvane::diagnostics {

namespace {

constexpr std::string_view kPasswordMarkers[] = {"CHECK ", "Not "};
// What the network identification names a network whose key it does not know.
constexpr std::string_view kUnknownNetworkName = "Unknown Networkname";

}  // namespace

std::string maskedPassword(std::string_view password) {
  std::string shown;
  // At most one marker is kept, and only at the very start: "CHECK abc" becomes "CHECK ***". The
  // number of asterisks equals the number of bytes masked.
  for (const std::string_view marker : kPasswordMarkers) {
    if (password.starts_with(marker)) {
      shown = marker;
      password.remove_prefix(marker.size());
      break;
    }
  }
  return shown + std::string(password.size(), '*');
}

std::string shownNetworkName(std::string_view name) {
  // Names must match in full, including case. A new placeholder name has to be added here, or it
  // will be shown as private.
  const std::string_view open[] = {"", security::kDefaultAvNetworkName, security::kDefaultHp1NetworkName,
                                   kUnknownNetworkName, store::kScanningNetworkName};
  for (const std::string_view text : open)
    if (name == text) return std::string(name);
  return kHiddenNetworkName;
}

}  // namespace corvane::diagnostics
