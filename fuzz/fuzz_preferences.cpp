// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the input as "OEMPrefs.dat". Whatever it holds, every text field must
// end inside its field (the program uses them as C strings), and the values
// must survive a round trip through the record layout.
#include <cstdint>
#include <cstring>

#include "fuzz_file.h"
#include "store/preferences.h"

using namespace corvane;

namespace {

template <std::size_t N>
bool terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::inputPath(store::kPreferencesFileName);
  fuzz::writeInput(path, data, size);
  const store::Preferences p = store::loadPreferences(fuzz::inputFolder());
  fuzz::require(terminated(p.makerWebAddress) && terminated(p.programTitle) &&
                    terminated(p.oemVendorName) && terminated(p.noticeText),
                "text fields end inside their field");
  fuzz::require(p.scanPeriod >= 1, "the scan period is at least 1");
  const auto record = store::encodePreferences(p);
  fuzz::require(record.size() == store::kPreferencesFileSize, "the record is 294 bytes");
  fuzz::require(store::encodePreferences(store::decodePreferences(record)) == record,
                "a record decodes to the values it was made of");
  return 0;
}
