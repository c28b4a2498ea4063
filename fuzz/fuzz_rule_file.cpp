// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the input as a QoS rule file. Whatever it holds, the list keeps its
// promises (no two entries share a key, no text over 1,023 characters), and
// saving the list and loading the file again gives the same list.
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_file.h"
#include "qos/rule_store.h"

using namespace corvane;

namespace {

bool keepsItsPromises(const qos::RuleList& list) {
  std::set<std::string> keys;
  for (const auto& entry : list.entries()) {
    if (!keys.insert(entry.key).second) return false;
    if (entry.key.size() > qos::kRuleTextMax || entry.value.size() > qos::kRuleTextMax)
      return false;
  }
  return !list.entries().empty();
}

qos::RuleList loaded() {
  qos::RuleList list = qos::newRuleList();
  fuzz::require(qos::loadRuleFile(list, fuzz::inputFolder(), qos::kIpRuleFile),
                "loading always succeeds");
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::inputPath(qos::kIpRuleFile);
  fuzz::writeInput(path, data, size);
  const qos::RuleList first = loaded();
  fuzz::require(keepsItsPromises(first), "unique keys of at most 1,023 characters");
  fuzz::require(qos::saveRuleFile(first, fuzz::inputFolder(), qos::kIpRuleFile), "the list saves");
  const qos::RuleList second = loaded();
  fuzz::require(second.entries() == first.entries(), "a saved list loads back the same");
  return 0;
}
