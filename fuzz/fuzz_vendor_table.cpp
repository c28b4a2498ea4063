// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the input as "OUIList.txt" and looks up addresses. Whatever it holds,
// every name kept is at most 11 characters with its spaces restored.
#include <algorithm>
#include <array>
#include <cstdint>

#include "fuzz_file.h"
#include "store/vendor_table.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::inputPath(store::kVendorTableFileName);
  fuzz::writeInput(path, data, size);
  store::VendorTable table;
  fuzz::require(table.loadVendorTable(path), "an existing table loads");
  for (const auto& entry : table.entries()) {
    fuzz::require(entry.name.size() <= store::kVendorNameLength, "names are cut to 11 characters");
    fuzz::require(entry.name.find('_') == std::string::npos, "every _ is a space");
    fuzz::require(entry.prefix <= 0xFFFFFF, "prefixes are 24 bits");
  }
  // Lookups of the first bytes as addresses, against a maker prefix from them too.
  const std::array<std::uint8_t, store::kOuiSize> maker{size > 0 ? data[0] : std::uint8_t{0}, 0, 0};
  for (std::size_t at = 0; at + 6 <= std::min<std::size_t>(size, 60); at += 6) {
    Mac mac;
    std::copy(data + at, data + at + 6, mac.begin());
    fuzz::require(!table.lookupVendor(mac, maker, "Maker").empty(), "every address has a maker");
  }
  return 0;
}
