// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device database: the user's device records in memory (up to 100, in the
// order they were added) and the database file that keeps them between runs
// together with the per-card network tables and the remote list's layout.
//
// Records are addressed by position (0-based) or by 1-based index, where 0
// means none; the finds return 1-based indexes.
//
// Not thread-safe: used on the user-interface thread, and by workers only
// while they hold the device lock with the scan paused.
#include "platform/translatable.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/remote_records.h"
#include "platform/mac.h"
#include "platform/user_interface.h"
#include "security/keys.h"
#include "store/device_record.h"

namespace corvane::store {

inline constexpr std::size_t kMaxDeviceRecords = 100;
inline constexpr std::int32_t kDatabaseVersion = 306;
inline constexpr char kDatabaseExtension[] = ".data";

// File layout.
inline constexpr std::size_t kCurrentCardOffset = 4;
inline constexpr std::size_t kCardNetworksOffset = 8;
inline constexpr std::size_t kRecordCountOffset =
    kCardNetworksOffset + discovery::kCardNetworkCount * discovery::kCardNetworkSize;
inline constexpr std::size_t kRecordsOffset = kRecordCountOffset + 4;
static_assert(kRecordCountOffset == 131416);

// The remote device list: 5 columns; -2 is the width that fits the header.
inline constexpr std::size_t kRemoteListColumns = 5;
inline constexpr std::int32_t kHeaderFitWidth = -2;

inline constexpr char kReadRecoveryText[] =
    CORVANE_TEXT("Unexpected condition reading database. Attempting to recover.");
inline constexpr char kWriteRecoveryText[] =
    CORVANE_TEXT("Unexpected condition writing database. Attempting to recover.");

// The name of the database file for a program title: "<title>.data".
std::string databaseFileName(std::string_view programTitle);

struct ColumnLayout {
  std::array<std::int32_t, kRemoteListColumns> order{0, 1, 2, 3, 4};  // display positions
  std::array<std::int32_t, kRemoteListColumns> widths{
      kHeaderFitWidth, kHeaderFitWidth, kHeaderFitWidth, kHeaderFitWidth, kHeaderFitWidth};
  bool operator==(const ColumnLayout&) const = default;
};

// What the fresh start asks of local device detection. An unset hook finds
// nothing (detection not built, or no cards).
struct LocalDetection {
  std::function<void()> openAllCards;
  std::function<bool()> detectAvLocalDevices;
  std::function<bool()> detectTurboLocalDevices;
};

// The remote list's side of the layout (GUI). Unset hooks do nothing.
struct RemoteListHooks {
  std::function<void(const ColumnLayout&)> applyColumnLayout;
  // The list's current layout, read back before every save.
  std::function<std::optional<ColumnLayout>()> captureColumnLayout;
};

enum class LoadResult {
  Loaded,        // the whole file was read
  FreshStart,    // no file, or one too old: initialDetection ran
  CountRefused,  // the record count was out of range: no records, the rest loaded
  Truncated,     // the file ended early: what came before it was kept
};

enum class SaveResult { Saved, Failed };

// Texts of the fresh start's per-card network names.
inline constexpr char kScanningNetworkName[] = "Scanning..Re-Click after few secs";

class DeviceDatabase {
 public:
  DeviceDatabase(std::string path, UserInterface& ui);

  const std::string& path() const { return path_; }

  // Records.
  int recordCount() const { return count_; }
  DeviceRecord& record(int position) { return records_[static_cast<std::size_t>(position)]; }
  const DeviceRecord& record(int position) const {
    return records_[static_cast<std::size_t>(position)];
  }
  // The record of a 1-based index; nullptr for 0 or an index past the count.
  DeviceRecord* recordAt(int index);
  // Appends; the new record's 1-based index, or 0 when the table is full.
  int appendRecord(const DeviceRecord& record);
  // Removes by 1-based index; later records move one place down.
  bool removeRecord(int index);
  void clearRecords();

  int findRecordByMac(const Mac& mac) const;
  // Exact match of "%02X:%02X:%02X:%02X:%02X:%02X" text.
  int findRecordByMacText(std::string_view macText) const;
  int findRecordByName(std::string_view name) const;  // case matters
  // HomePlug AV only (0 otherwise): the first record whose key matches in its
  // first 8 bytes. Its recordNetworkName names the network.
  int findRecordByKey(const security::KeyBlock& key, security::Family family) const;
  // "Device <count + 1>", or when taken the lowest free "Device n".
  std::string freeDeviceName() const;

  // The remote list's layout and sort state, kept between runs.
  const ColumnLayout& columnLayout() const { return columnLayout_; }
  void setColumnLayout(const ColumnLayout& layout) { columnLayout_ = layout; }
  std::int32_t sortDirection = 1;
  std::int32_t sortColumn = 1;

  // Reads the file into the records, the layout, `currentCard` and `cards`.
  // A file that was not read whole is moved aside as "<path>.damaged-<date>"
  // (owner-only) and a message says so and how many records were taken.
  LoadResult loadDatabase(std::int32_t& currentCard, discovery::CardNetworks& cards);
  // Replaces the file as a whole (owner-only); an empty table is saved as such.
  SaveResult saveDatabase(std::int32_t currentCard, const discovery::CardNetworks& cards);
  // Whether any save since the load failed (a workflow may save more than once).
  bool saveFailed() const { return saveFailed_; }
  // Fresh start: detection on every card, network names by family, no records.
  void initialDetection(std::int32_t& currentCard, discovery::CardNetworks& cards);

  // The file image of the current state (what saveDatabase writes).
  std::vector<std::uint8_t> encode(std::int32_t currentCard,
                                   const discovery::CardNetworks& cards) const;

  LocalDetection detection;
  RemoteListHooks remoteList;

 private:
  LoadResult decode(const std::vector<std::uint8_t>& bytes, std::int32_t& currentCard,
                    discovery::CardNetworks& cards);
  bool readRecords(ByteReader& in, std::int32_t count);
  void applyColumnLayout() const;
  // Moves a file that could not be read whole aside (owner-only) and tells the user where.
  void keepDamagedFile(const std::string& why, int taken);

  std::string path_;
  UserInterface& ui_;
  std::array<DeviceRecord, kMaxDeviceRecords> records_{};
  int count_ = 0;
  ColumnLayout columnLayout_;
  // Of the last decode: the version read, and whether the file must be kept aside (records in it were
  // not taken as the file states them).
  std::int32_t version_ = 0;
  bool saveFailed_ = false;
  bool keepCopy_ = false;
};

}  // namespace corvane::store
