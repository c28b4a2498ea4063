// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The maker's preferences: the fixed 294-byte record "OEMPrefs.dat" in the
// working folder, little-endian, read once at start and never written by the
// program. Every other subsystem reads the values by these field names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::store {

inline constexpr char kPreferencesFileName[] = "OEMPrefs.dat";
inline constexpr std::size_t kPreferencesFileSize = 294;
// The record with room for what a maker's tool may pad it with; a larger file is not a preferences file.
inline constexpr std::size_t kPreferencesReadLimit = 4096;

// Widths of the text and byte fields, NUL included for texts.
inline constexpr std::size_t kMakerWebAddressSize = 64;
inline constexpr std::size_t kProgramTitleSize = 64;
inline constexpr std::size_t kOemOuiSize = 3;
inline constexpr std::size_t kOemVendorNameSize = 24;
inline constexpr std::size_t kNoticeTextSize = 100;

// Field offsets in the file.
namespace prefs_offset {
inline constexpr std::size_t kScanPeriod = 0;
inline constexpr std::size_t kQualityStyle = 4;
inline constexpr std::size_t kListTextColour = 6;
inline constexpr std::size_t kIconSize = 10;
inline constexpr std::size_t kDiagnosticsLevel = 12;
inline constexpr std::size_t kReserved14 = 14;
inline constexpr std::size_t kAutoScan = 16;
inline constexpr std::size_t kSmallLogoX = 18;
inline constexpr std::size_t kSmallLogoY = 20;
inline constexpr std::size_t kBigLogoX = 22;
inline constexpr std::size_t kBigLogoY = 24;
inline constexpr std::size_t kShowRateColumn = 26;
inline constexpr std::size_t kShowQualityColumn = 28;
inline constexpr std::size_t kTwelveHourTime = 30;
inline constexpr std::size_t kReserved32 = 32;
inline constexpr std::size_t kMakerWebAddress = 34;
inline constexpr std::size_t kProgramTitle = 98;
inline constexpr std::size_t kOemOui = 162;
inline constexpr std::size_t kOemVendorName = 165;
inline constexpr std::size_t kNoticeText = 189;
}  // namespace prefs_offset

// The fields end at byte 289; the record's last 5 bytes hold nothing.
inline constexpr std::size_t kPreferencesFieldsEnd = prefs_offset::kNoticeText + kNoticeTextSize;
inline constexpr std::size_t kPreferencesTrailingSize = 5;
static_assert(kPreferencesFieldsEnd + kPreferencesTrailingSize == kPreferencesFileSize);

struct Preferences {
  std::int32_t scanPeriod = 0;  // scan timer ticks per phase
  std::uint16_t qualityStyle = 0;
  std::uint32_t listTextColour = 0;
  std::uint16_t iconSize = 0;
  std::uint16_t diagnosticsLevel = 0;  // 0: no Diagnostics page
  std::uint16_t reserved14 = 0;
  std::uint16_t autoScan = 0;  // initial state of automatic scanning
  std::int16_t smallLogoX = 0;
  std::int16_t smallLogoY = 0;
  std::int16_t bigLogoX = 0;
  std::int16_t bigLogoY = 0;
  std::uint16_t showRateColumn = 0;
  std::uint16_t showQualityColumn = 0;
  std::uint16_t twelveHourTime = 0;
  std::uint16_t reserved32 = 0;
  char makerWebAddress[kMakerWebAddressSize] = {};
  char programTitle[kProgramTitleSize] = {};
  std::uint8_t oemOui[kOemOuiSize] = {};
  char oemVendorName[kOemVendorNameSize] = {};
  char noticeText[kNoticeTextSize] = {};

  // Derived at load, not in the file.
  int sortDirection = 1;  // remote list
  int sortColumn = 1;
  bool gridLines = false;  // remote list grid lines: on when iconSize is 0
};

// The values used when there is no preferences file (adjustments applied).
Preferences defaultPreferences();

// Reads "OEMPrefs.dat" from the folder: defaults when it is missing, not a
// regular file or longer than the record; zero for every field a short file
// does not hold; values out of their range take their defaults; then the
// adjustments. Each thing not taken as it stands adds a sentence to `notes`.
Preferences loadPreferences(const std::string& workingFolder, std::vector<std::string>* notes = nullptr);

// Decodes a preferences record (any length; missing fields are zero), checks
// the ranges and applies the adjustments.
Preferences decodePreferences(const std::vector<std::uint8_t>& bytes, std::vector<std::string>* notes = nullptr);

// The 294-byte record of the values, field by field (tests and fixtures).
std::vector<std::uint8_t> encodePreferences(const Preferences& preferences);

// Copies text into a fixed text field: cut to fit, NUL-terminated.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  text.copy(field, n);
  for (std::size_t i = n; i < N; ++i) field[i] = '\0';
}

}  // namespace corvane::store
