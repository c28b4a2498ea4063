// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's record of one device (local or remote): its name, address,
// device password, the network it was last put on or found in, and when it
// was last seen. A fixed 198-byte little-endian layout in the database file.
#include <array>
#include <cstddef>
#include <cstdint>

#include "discovery/remote_records.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/mac.h"

namespace corvane::store {

inline constexpr std::size_t kDeviceRecordSize = 198;

// Field widths (texts include their NUL).
inline constexpr std::size_t kRecordNameSize = 35;
inline constexpr std::size_t kDevicePasswordSize = 38;
inline constexpr std::size_t kRecordReserved1Size = 16;
inline constexpr std::size_t kRecordNetworkNameSize = 52;
inline constexpr std::size_t kRecordKeySize = 16;
inline constexpr std::size_t kRecordReserved2Size = 25;

struct DeviceRecord {
  std::array<char, kRecordNameSize> recordName{};
  Mac recordMac{};
  // As entered, possibly with the marker prefix of the password workflows.
  std::array<char, kDevicePasswordSize> devicePassword{};
  std::uint16_t verifiedFlag = 0;  // 1 once a password was proven
  std::array<std::uint8_t, kRecordReserved1Size> reserved1{};
  std::array<char, kRecordNetworkNameSize> recordNetworkName{};
  // 16 bytes for HomePlug AV; HomePlug 1.0 and Turbo use the first 8.
  std::array<std::uint8_t, kRecordKeySize> recordKey{};
  std::array<std::uint8_t, kRecordReserved2Size> reserved2{};
  std::int64_t lastSeenTime = 0;  // seconds since the epoch

  bool operator==(const DeviceRecord&) const = default;
};

static_assert(kRecordNameSize + 6 + kDevicePasswordSize + 2 + kRecordReserved1Size +
                  kRecordNetworkNameSize + kRecordKeySize + kRecordReserved2Size + 8 ==
              kDeviceRecordSize);

inline void writeDeviceRecord(ByteWriter& out, const DeviceRecord& record) {
  out.bytes(record.recordName.data(), record.recordName.size());
  out.mac(record.recordMac);
  out.bytes(record.devicePassword.data(), record.devicePassword.size());
  out.le16(record.verifiedFlag);
  out.bytes(record.reserved1.data(), record.reserved1.size());
  out.bytes(record.recordNetworkName.data(), record.recordNetworkName.size());
  out.bytes(record.recordKey.data(), record.recordKey.size());
  out.bytes(record.reserved2.data(), record.reserved2.size());
  discovery::writeLe64(out, static_cast<std::uint64_t>(record.lastSeenTime));
}

inline DeviceRecord readDeviceRecord(ByteReader& in) {
  DeviceRecord record;
  in.bytes(record.recordName.data(), record.recordName.size());
  record.recordMac = in.mac();
  in.bytes(record.devicePassword.data(), record.devicePassword.size());
  record.verifiedFlag = in.le16();
  in.bytes(record.reserved1.data(), record.reserved1.size());
  in.bytes(record.recordNetworkName.data(), record.recordNetworkName.size());
  in.bytes(record.recordKey.data(), record.recordKey.size());
  in.bytes(record.reserved2.data(), record.reserved2.size());
  record.lastSeenTime = static_cast<std::int64_t>(discovery::readLe64(in));
  return record;
}

}  // namespace corvane::store
