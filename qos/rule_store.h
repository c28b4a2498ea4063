// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The QoS rules: two key=value lists (by IPv4 address and by MAC address),
// each kept in a small text file in the Setting folder. A deleted rule stays
// in its list as a free entry, key and value kept, so that every later Apply
// can still tell the devices to drop it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::qos {

inline constexpr std::size_t kRuleTextMax = 1023;       // longest key, value or file line
inline constexpr std::size_t kRuleFileReadMax = 16384;  // bytes of a rule file that are read
inline constexpr std::size_t kFormatTextMax = 1023;     // longest formatText result

inline constexpr const char* kIpRuleFile = "QoS_IP.ini";
inline constexpr const char* kMacRuleFile = "QoS_MAC.ini";

struct RuleEntry {
  bool inUse = false;  // false: never set, or deleted by the user
  std::string key;     // IPv4 address text or MAC address text
  std::string value;   // priority code, "CAP0" to "CAP3" (files may hold anything)

  bool operator==(const RuleEntry&) const = default;
};

// Entries in insertion order; the first (head) entry exists from the start,
// and no two entries share a key.
class RuleList {
 public:
  const std::vector<RuleEntry>& entries() const { return entries_; }

 private:
  std::vector<RuleEntry> entries_;

  friend RuleList newRuleList();
  friend void putRuleEntry(RuleList&, std::string_view, std::string_view);
  friend void dropRuleEntry(RuleList&, std::string_view);
  friend void freeRuleList(RuleList&);
};

// One free entry with empty key and value.
RuleList newRuleList();

// The entry with this key (in use or not) takes the value and is in use;
// otherwise a never-used last entry is taken over, or an entry is appended.
// Key and value are cut to kRuleTextMax characters.
void putRuleEntry(RuleList& list, std::string_view key, std::string_view value);

// The entry in use with this key becomes free, keeping key and value.
void dropRuleEntry(RuleList& list, std::string_view key);

// Entries in use, plus (includeFree) free entries whose key or value is set.
int countRuleEntries(const RuleList& list, bool includeFree);

// Releases every entry; a later put starts the list again.
void freeRuleList(RuleList& list);

// Puts every "key=value" line of settingFolder/name into the list (a missing
// file is created empty). Always true; an empty or missing folder yields nothing.
bool loadRuleFile(RuleList& list, const std::string& settingFolder, const std::string& name);

// Replaces settingFolder/name atomically with one "%s=%s\r\n" line per entry
// in use. False when it could not be written (an empty folder writes nothing).
bool saveRuleFile(const RuleList& list, const std::string& settingFolder, const std::string& name);

// printf-style formatting, cut to kFormatTextMax characters. Each call returns
// its own text, so callers need not copy it before formatting again.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace corvane::qos
