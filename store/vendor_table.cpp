// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/vendor_table.h"

#include <algorithm>

#include "platform/atomic_file.h"

namespace corvane::store {

namespace {

// Loads the list of address prefixes and finds the maker's name for a device address.
// loadVendorTable splits the file into lines and parseVendorLine turns each into an entry, kept in
// file order. lookupVendor then searches those entries by halving, so it relies on the file being
// sorted by prefix.
constexpr std::size_t kPrefixDigits = 6;

// No '\n' here, since the loader splits on it; '\r' is included so that CRLF line ends are trimmed
// away.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool parseVendorLine(std::string_view line, VendorEntry& entry) {
  line = trimmed(line);
  // The line was trimmed, so a blank after the sixth digit means that a name follows and word
  // below cannot be empty.
  if (line.size() <= kPrefixDigits || !isBlank(line[kPrefixDigits])) return false;
  std::uint32_t prefix = 0;
  for (std::size_t i = 0; i < kPrefixDigits; ++i) {
    const int digit = hexValue(line[i]);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits, so "0A1B2C" gives 0x0A1B2C.
    prefix = (prefix << 4) | static_cast<std::uint32_t>(digit);
  }
  const std::string_view word = trimmed(line.substr(kPrefixDigits));
  // The name is one word; a line with more is not of the table's form.
  if (std::any_of(word.begin(), word.end(), isBlank)) return false;
  // The entry is written only after every check, so a refused line leaves it untouched.
  entry.prefix = prefix;
  // The cut comes before the underscores are replaced: "Acme_Network_Ltd" is stored as "Acme
  // Networ".
  entry.name.assign(word.substr(0, kVendorNameLength));
  std::replace(entry.name.begin(), entry.name.end(), '_', ' ');
  return true;
}

bool VendorTable::loadVendorTable(const std::string& path, std::string* problem) {
  // Cleared first, so a failed load does not keep an earlier table.
  entries_.clear();
  std::vector<std::uint8_t> bytes;
  const ReadStatus status = readRegularFile(path, bytes, kVendorTableReadLimit);
  if (status != ReadStatus::Ok) {
    if (problem && status != ReadStatus::Missing)
      *problem = readProblemText(status, "The vendor table", path, kVendorTableReadLimit) +
                 "; every device is shown as " + kDefaultVendorName + ".";
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (trimmed(line).empty()) continue;
    VendorEntry entry;
    // A malformed line ends the reading, but the entries before it stay and the result is still
    // true.
    if (!parseVendorLine(line, entry)) break;
    entries_.push_back(std::move(entry));
  }
  return true;
}

std::string VendorTable::lookupVendor(const Mac& mac,
                                      std::span<const std::uint8_t, kOuiSize> oemOui,
                                      std::string_view oemVendorName) const {
  if (std::equal(oemOui.begin(), oemOui.end(), mac.begin())) return std::string(oemVendorName);
  // The first address byte goes on top, matching the digit order in parseVendorLine.
  const std::uint32_t prefix = (static_cast<std::uint32_t>(mac[0]) << 16) |
                               (static_cast<std::uint32_t>(mac[1]) << 8) | mac[2];
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), prefix,
      [](const VendorEntry& entry, std::uint32_t wanted) { return entry.prefix < wanted; });
  // lower_bound stops at the first prefix not below the wanted one, which may be a larger one.
  if (found != entries_.end() && found->prefix == prefix) return found->name;
  return kDefaultVendorName;
}

}  // namespace corvane::store
