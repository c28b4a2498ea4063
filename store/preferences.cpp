// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/preferences.h"

#include <filesystem>
#include <limits>

#include "platform/atomic_file.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace corvane::store {

namespace {

// Turns the maker's fixed binary record into a Preferences value and back. loadPreferences reads
// the file and hands its bytes to decodePreferences, which fetches the fields by offset, replaces
// values out of range and then sets the derived fields. When the file gives no bytes to decode,
// defaultPreferences supplies the whole value, and it also provides the replacements for single
// fields. Problems become sentences in an optional notes list. encodePreferences goes the other
// way and has to stay in step with the same offsets.
const char kDefaultProgramTitle[] = "Corvane Utility";
const char kDefaultMakerWebAddress[] = "https://www.example.com/corvane";
const char kDefaultNoticeText[] = "Copyright (c) 2026 Corvane Labs. All rights reserved.";

// A text field as stored: exactly N bytes, whatever follows the first NUL.
template <std::size_t N>
void readText(ByteReader& reader, std::size_t offset, char (&field)[N]) {
  reader.seek(offset);
  reader.bytes(field, N);
  // A stored programTitle that fills all 64 bytes keeps its first 63 characters.
  field[N - 1] = '\0';  // a field without its NUL would run into the next one
}

// The longest scan period that still ends a cycle within minutes: a phase lasts period² × 10 / 7 ms.
constexpr std::int32_t kScanPeriodMax = 100;
constexpr std::uint16_t kIconSizeMax = 256;
constexpr std::int16_t kLogoPositionMax = 4096;

// A value outside the range any window can use takes its default, and a note says so.
template <typename T>
void keepInRange(T& value, long long low, long long high, T fallback, const char* name,
                 std::vector<std::string>* notes) {
  // The bounds are long long, so the signed and unsigned fields all compare by value. An iconSize
  // of 300 fails against 0 to 256, adds a note that names 300, and becomes 24.
  if (value >= low && value <= high) return;
  if (notes)
    notes->push_back(std::string("The preference ") + name + " is " + std::to_string(value) + ", outside " +
                     std::to_string(low) + " to " + std::to_string(high) + "; the default " +
                     std::to_string(fallback) + " is used.");
  value = fallback;
}

void checkRanges(Preferences& p, std::vector<std::string>* notes) {
  // defaultPreferences must not call this function in turn, or the two would recurse without end.
  const Preferences d = defaultPreferences();
  // At or below zero it is raised to 1, as ever; only too long a period falls back.
  keepInRange(p.scanPeriod, std::numeric_limits<std::int32_t>::min(), kScanPeriodMax, d.scanPeriod, "scanPeriod",
              notes);
  keepInRange(p.iconSize, 0, kIconSizeMax, d.iconSize, "iconSize", notes);
  // Logo coordinates may be negative: a smallLogoX of -20 is kept, while 5000 becomes 10.
  keepInRange(p.smallLogoX, -kLogoPositionMax, kLogoPositionMax, d.smallLogoX, "smallLogoX", notes);
  keepInRange(p.smallLogoY, -kLogoPositionMax, kLogoPositionMax, d.smallLogoY, "smallLogoY", notes);
  keepInRange(p.bigLogoX, -kLogoPositionMax, kLogoPositionMax, d.bigLogoX, "bigLogoX", notes);
  keepInRange(p.bigLogoY, -kLogoPositionMax, kLogoPositionMax, d.bigLogoY, "bigLogoY", notes);
}

void applyAdjustments(Preferences& p) {
  // A zero or negative period passes checkRanges and is raised here without a note.
  if (p.scanPeriod < 1) p.scanPeriod = 1;
  p.sortDirection = 1;
  p.sortColumn = 1;
  // This is computed from iconSize once, so code that changes iconSize later has to set gridLines
  // again.
  p.gridLines = p.iconSize == 0;
}

}  // namespace

// These values do not pass through checkRanges, so each default must lie within the range given
// there, or a fallback would itself be out of range. oemOui and oemVendorName keep the zeros of
// the struct.
Preferences defaultPreferences() {
  Preferences p;
  p.scanPeriod = 30;
  p.qualityStyle = 0;
  p.listTextColour = 0;
  p.iconSize = 24;
  p.diagnosticsLevel = 1;
  p.reserved14 = 1;
  p.autoScan = 1;
  p.smallLogoX = 10;
  p.smallLogoY = 310;
  p.bigLogoX = 80;
  p.bigLogoY = 25;
  p.showRateColumn = 1;
  p.showQualityColumn = 1;
  p.twelveHourTime = 1;
  p.reserved32 = 0;
  setText(p.makerWebAddress, kDefaultMakerWebAddress);
  setText(p.programTitle, kDefaultProgramTitle);
  setText(p.noticeText, kDefaultNoticeText);
  applyAdjustments(p);
  return p;
}

// An empty vector gives zeros, not the defaults: scanPeriod 0 then becomes 1, and iconSize 0 turns
// gridLines on.
Preferences decodePreferences(const std::vector<std::uint8_t>& bytes, std::vector<std::string>* notes) {
  namespace off = prefs_offset;
  Preferences p;
  ByteReader r(bytes.data(), bytes.size());
  // Every field is read at its own offset; past the end it reads as zero.
  auto at = [&r](std::size_t offset) -> ByteReader& {
    r.seek(offset);
    return r;
  };
  p.scanPeriod = at(off::kScanPeriod).le32s();
  p.qualityStyle = at(off::kQualityStyle).le16();
  p.listTextColour = at(off::kListTextColour).le32();
  p.iconSize = at(off::kIconSize).le16();
  p.diagnosticsLevel = at(off::kDiagnosticsLevel).le16();
  p.reserved14 = at(off::kReserved14).le16();
  p.autoScan = at(off::kAutoScan).le16();
  p.smallLogoX = at(off::kSmallLogoX).le16s();
  p.smallLogoY = at(off::kSmallLogoY).le16s();
  p.bigLogoX = at(off::kBigLogoX).le16s();
  p.bigLogoY = at(off::kBigLogoY).le16s();
  p.showRateColumn = at(off::kShowRateColumn).le16();
  p.showQualityColumn = at(off::kShowQualityColumn).le16();
  p.twelveHourTime = at(off::kTwelveHourTime).le16();
  p.reserved32 = at(off::kReserved32).le16();
  readText(r, off::kMakerWebAddress, p.makerWebAddress);
  readText(r, off::kProgramTitle, p.programTitle);
  // Read as raw bytes because all three are data; readText would overwrite the last with a NUL.
  at(off::kOemOui).bytes(p.oemOui, kOemOuiSize);
  readText(r, off::kOemVendorName, p.oemVendorName);
  readText(r, off::kNoticeText, p.noticeText);
  checkRanges(p, notes);
  applyAdjustments(p);
  return p;
}

Preferences loadPreferences(const std::string& workingFolder, std::vector<std::string>* notes) {
  const std::string path = (std::filesystem::path(workingFolder) / kPreferencesFileName).string();
  std::vector<std::uint8_t> bytes;
  const ReadStatus status = readRegularFile(path, bytes, kPreferencesReadLimit);
  if (status == ReadStatus::Ok) return decodePreferences(bytes, notes);
  // A missing file is an ordinary start and stays silent; any other failure leaves a note if the
  // caller passed a list.
  if (status != ReadStatus::Missing && notes)
    notes->push_back(readProblemText(status, "The preferences file", path, kPreferencesReadLimit) +
                     "; the default preferences are used.");
  return defaultPreferences();
}

std::vector<std::uint8_t> encodePreferences(const Preferences& p) {
  std::vector<std::uint8_t> out;
  out.reserve(kPreferencesFileSize);
  ByteWriter w(out);
  // Fields are written one after another without seeking, so their order and widths must reproduce
  // prefs_offset: 4 bytes here and 2 for qualityStyle put listTextColour at 6.
  w.le32(static_cast<std::uint32_t>(p.scanPeriod));
  w.le16(p.qualityStyle);
  w.le32(p.listTextColour);
  w.le16(p.iconSize);
  w.le16(p.diagnosticsLevel);
  w.le16(p.reserved14);
  w.le16(p.autoScan);
  // The cast keeps the bits: -10 is stored as 0xFFF6, and le16s reads it back as -10.
  w.le16(static_cast<std::uint16_t>(p.smallLogoX));
  w.le16(static_cast<std::uint16_t>(p.smallLogoY));
  w.le16(static_cast<std::uint16_t>(p.bigLogoX));
  w.le16(static_cast<std::uint16_t>(p.bigLogoY));
  w.le16(p.showRateColumn);
  w.le16(p.showQualityColumn);
  w.le16(p.twelveHourTime);
  w.le16(p.reserved32);
  w.bytes(p.makerWebAddress, kMakerWebAddressSize);
  w.bytes(p.programTitle, kProgramTitleSize);
  w.bytes(p.oemOui, kOemOuiSize);
  w.bytes(p.oemVendorName, kOemVendorNameSize);
  w.bytes(p.noticeText, kNoticeTextSize);
  w.zeros(kPreferencesTrailingSize);
  return out;
}

}  // namespace corvane::store
