// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/remote_rows.h"

#include <cmath>
#include <cstdio>

#include "diagnostics/secret_masks.h"

namespace corvane::ui {

namespace {

constexpr int kLowSpeedImage = 0;
constexpr int kHighSpeedImage = 1;
constexpr int kAvImage = 2;

// Narrows the result to -1, 0 or 1, so compareRemoteRows can negate it for the other direction
// without overflow. Bytes decide, not letters: "Zoo" sorts before "attic" because 'Z' is 90 and
// 'a' is 97.
int threeWay(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string_view recordName(const store::DeviceDatabase& database, const Mac& mac) {
  // The index counts from 1 and 0 means no record, hence the index - 1 below. A device without a
  // record gives an empty text.
  const int index = database.findRecordByMac(mac);
  return index ? discovery::fixedText(database.record(index - 1).recordName) : std::string_view();
}

std::string_view recordPassword(const store::DeviceDatabase& database, const Mac& mac) {
  const int index = database.findRecordByMac(mac);
  return index ? discovery::fixedText(database.record(index - 1).devicePassword)
               : std::string_view();
}

// The text a column sorts by; empty for the rate column, which sorts by number.
std::string sortText(const RowSource& source, const discovery::RemoteDevice& device, int column) {
  switch (column) {
    case kNameColumn: return std::string(recordName(source.database, device.mac));
    case kMacColumn: return formatMac(device.mac);
    // The label text is compared, not the rate behind it, so rows with the same label are equal
    // even when their rates differ.
    case kQualityColumn:
      return source.quality.qualityLabel(device.rates.currentMbps, device.remoteType);
    case kPasswordColumn: return std::string(recordPassword(source.database, device.mac));
    default: return {};
  }
}

// A rate read from a damaged file may be NaN; it must still sort consistently.
double sortRate(double rate) { return std::isnan(rate) ? 0 : rate; }

bool validSlot(int slot) {
  return slot >= 0 && slot < static_cast<int>(discovery::kRemoteSlotCount);
}

}  // namespace

// A position in the result is not a column number: with both optional columns off the result is
// {0, 1, 4}, so the password column stands at position 2.
std::vector<int> shownRemoteColumns(const store::Preferences& preferences) {
  std::vector<int> columns{kNameColumn, kMacColumn};
  if (preferences.showRateColumn) columns.push_back(kRateColumn);
  if (preferences.showQualityColumn) columns.push_back(kQualityColumn);
  columns.push_back(kPasswordColumn);
  return columns;
}

// The report masks passwords the same way.
std::string maskPassword(std::string_view password) { return diagnostics::maskedPassword(password); }

std::string rateText(double rate) {
  // Only an exact 0 counts as unknown; a rate of 0.004 still prints as "0.00".
  if (rate == 0) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", rate);
  return text;
}

std::string vendorDeviceName(std::string_view vendor, int rowNumber) {
  return std::string(vendor) + " Device " + std::to_string(static_cast<short>(rowNumber));
}

int rowImageOfType(std::int32_t remoteType) {
  if (remoteType == discovery::kRemoteTurbo) return kHighSpeedImage;
  if (remoteType == discovery::kRemoteAv) return kAvImage;
  return kLowSpeedImage;
}

void SortState::columnClicked(int column) {
  // The column indexes columnSortMemory below, so a number outside the table is dropped before it
  // can change any state.
  if (column < 0 || column >= kRemoteColumnCount) return;
  if (column == sortColumn) {
    // Repeated clicks leave the column's memory alone; only a change of column reads and flips it.
    sortDirection = sortDirection ? 0 : 1;
    return;
  }
  sortColumn = column;
  auto& memory = columnSortMemory[static_cast<std::size_t>(column)];
  // The memory is read before it is flipped, so arrivals at a column alternate. With memory 1, the
  // first arrival sorts in direction 1 and leaves 0; after a visit to another column, the next
  // arrival sorts in direction 0 and leaves 1.
  sortDirection = memory;
  memory = memory ? 0 : 1;
}

int compareRemoteRows(const RowSource& source, int slotA, int slotB, int column,
                      std::int32_t direction) {
  // Must come before the array accesses below. An invalid slot compares equal to everything
  // instead of reading outside the card's remotes.
  if (slotA == slotB || !validSlot(slotA) || !validSlot(slotB)) return 0;
  const auto& a = source.card.remotes[static_cast<std::size_t>(slotA)];
  const auto& b = source.card.remotes[static_cast<std::size_t>(slotB)];
  if (column == kRateColumn) {
    const double rateA = sortRate(a.rates.currentMbps), rateB = sortRate(b.rates.currentMbps);
    if (rateA == rateB) return 0;
    // With direction 1, rates 85 and 14 give -1, so 85 comes first; with direction 0 the same pair
    // gives 1.
    const bool aFirst = direction ? rateA > rateB : rateA < rateB;
    return aFirst ? -1 : 1;
  }
  if (column < 0 || column >= kRemoteColumnCount) return 0;
  const int order = threeWay(sortText(source, a, column), sortText(source, b, column));
  // Equal texts stay 0 in both directions, so the order among such rows is left to the caller's
  // sort.
  return direction ? order : -order;
}

}  // namespace corvane::ui
