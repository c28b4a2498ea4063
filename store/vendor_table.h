// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vendor table "OUIList.txt": 24-bit MAC address prefixes with the name of
// the maker that holds each, sorted ascending by prefix, one per line as six
// hex digits, a tab and the name as one word ("_" for each space).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mac.h"

namespace corvane::store {

inline constexpr char kVendorTableFileName[] = "OUIList.txt";
inline constexpr std::size_t kVendorNameLength = 11;  // characters kept of a name
inline constexpr char kDefaultVendorName[] = "Intellon";
inline constexpr std::size_t kOuiSize = 3;
// Every 24-bit prefix once, at about 20 bytes a line, fits in 8 MiB a few times over the registry's size.
inline constexpr std::size_t kVendorTableReadLimit = 8u << 20;

struct VendorEntry {
  std::uint32_t prefix = 0;  // first address byte most significant
  std::string name;          // spaces restored, at most kVendorNameLength
};

// One line of the table, or false when it does not have the table's form.
bool parseVendorLine(std::string_view line, VendorEntry& entry);

class VendorTable {
 public:
  // Reads every line of the file up to the first one that does not match;
  // a missing file leaves the table empty. False when the file is missing;
  // for any other file that is not read (not a regular file, too large) `problem` says why.
  bool loadVendorTable(const std::string& path, std::string* problem = nullptr);
  // The maker's own prefix gives its name; then the table; then "Intellon".
  std::string lookupVendor(const Mac& mac, std::span<const std::uint8_t, kOuiSize> oemOui,
                           std::string_view oemVendorName) const;

  std::size_t size() const { return entries_.size(); }
  const std::vector<VendorEntry>& entries() const { return entries_; }

 private:
  std::vector<VendorEntry> entries_;
};

}  // namespace corvane::store
