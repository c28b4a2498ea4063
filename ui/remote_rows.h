// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the rows of the device lists show and how the remote rows sort: the
// columns, the cell texts, the masked password, the column-click sort state
// and the comparison of two rows. No Qt; the list widgets use it.
//
// Column numbers name a column by its content (0 name, 1 MAC, 2 rate,
// 3 quality, 4 password) whether or not the optional ones are shown, so a
// sort or a saved layout always means the same column.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/remote_records.h"
#include "platform/translatable.h"
#include "store/database.h"
#include "store/preferences.h"
#include "ui/quality_labels.h"

namespace corvane::ui {

enum RemoteColumn : int {
  kNameColumn = 0,
  kMacColumn = 1,
  kRateColumn = 2,
  kQualityColumn = 3,
  kPasswordColumn = 4,
};
inline constexpr int kRemoteColumnCount = static_cast<int>(store::kRemoteListColumns);

struct RemoteColumnSpec {
  const char* header;
  int width;  // pixels at creation
};
// Indexed by column number.
inline constexpr std::array<RemoteColumnSpec, kRemoteColumnCount> kRemoteColumns{{
    {CORVANE_TEXT("Device Name"), 140},
    {CORVANE_TEXT("MAC Address"), 120},
    {CORVANE_TEXT("Rate (Mbps)"), 70},
    {CORVANE_TEXT("Quality"), 80},
    {CORVANE_TEXT("Password"), 110},
}};

// The local list's columns.
inline constexpr char kDeviceTypeHeader[] = CORVANE_TEXT("Device Type");
inline constexpr int kDeviceTypeWidth = 145;
inline constexpr char kLocalMacHeader[] = CORVANE_TEXT("MAC Address");

inline constexpr char kNotEnteredText[] = CORVANE_TEXT("--- not entered ---");

// The column numbers the preferences show, in creation order.
std::vector<int> shownRemoteColumns(const store::Preferences& preferences);

// A device password as the list shows it: a leading "CHECK " or "Not "
// marker stays readable, every other character is an asterisk.
std::string maskPassword(std::string_view password);

// "%.2f" of the rate, or "?" when it is exactly 0.
std::string rateText(double rate);

// The name of a device without a record: "<vendor> Device <rowNumber>".
std::string vendorDeviceName(std::string_view vendor, int rowNumber);

// The row image by remote type: Turbo 1, HomePlug AV 2, any other 0.
int rowImageOfType(std::int32_t remoteType);

// The sort state of the lists: `sortColumn` and `sortDirection` (kept in the
// database file) and each column's remembered direction.
struct SortState {
  std::int32_t& sortColumn;
  std::int32_t& sortDirection;
  std::array<std::int32_t, kRemoteColumnCount>& columnSortMemory;

  // The same column flips the direction; another one takes its remembered
  // direction and flips that memory.
  void columnClicked(int column);
};

// What a comparison of two remote rows reads.
struct RowSource {
  const discovery::CardNetwork& card;
  const store::DeviceDatabase& database;
  const QualityLabels& quality;
};

// Negative when slot a sorts before slot b, 0 when they are equal, else positive.
// Direction 1 puts the higher rate, or the text that sorts first, first.
int compareRemoteRows(const RowSource& source, int slotA, int slotB, int column,
                      std::int32_t direction);

}  // namespace corvane::ui
