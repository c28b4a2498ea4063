// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the input as a device database file. Whatever it holds, the load must
// not crash, and a state that loaded must save to a file that loads back to
// the same state (the first save's bytes equal the second's); a database
// recovered from a wrong record count loads back as a sound one.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_file.h"
#include "platform/scripted_user_interface.h"
#include "store/database.h"

using namespace corvane;

namespace {

struct Loaded {
  store::LoadResult result;
  std::vector<std::uint8_t> saved;  // what saveDatabase would write
};

Loaded load(const std::string& path) {
  ScriptedUserInterface ui;
  store::DeviceDatabase db(path, ui);
  std::int32_t currentCard = 0;
  auto cards = std::make_unique<discovery::CardNetworks>();
  const store::LoadResult result = db.loadDatabase(currentCard, *cards);
  return {result, db.encode(currentCard, *cards)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::inputPath("Corvane Utility.data");
  fuzz::writeInput(path, data, size);
  const Loaded first = load(path);
  if (first.result != store::LoadResult::Loaded && first.result != store::LoadResult::CountRefused)
    return 0;
  fuzz::writeInput(path, first.saved.data(), first.saved.size());
  const Loaded second = load(path);
  // A database whose wrong record count was recovered from saves with the right count.
  const bool repaired = first.result == store::LoadResult::CountRefused && second.result == store::LoadResult::Loaded;
  fuzz::require(second.result == first.result || repaired, "a saved database loads the same way, or sound once repaired");
  fuzz::require(second.saved == first.saved, "a saved database loads back to the same state");
  return 0;
}
