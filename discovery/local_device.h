// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The adapter cabled to each network card (its local device) as the last
// detection found it, and the names of the device types.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/mac.h"
#include "platform/translatable.h"

namespace corvane::discovery {

inline constexpr int kLocalDeviceCount = 8;  // one per card index

// `deviceType`: 1 to 3 from a HomePlug 1.0 statistics reply, 2 for Turbo, 4 for AV.
inline constexpr std::int32_t kTypeAdapter = 0;
inline constexpr std::int32_t kTypeUsb = 1;
inline constexpr std::int32_t kTypeTurbo = 2;
inline constexpr std::int32_t kTypeHomePlug1 = 3;
inline constexpr std::int32_t kTypeAv = 4;

inline constexpr std::array<std::string_view, 5> kDeviceTypeNames{
    CORVANE_TEXT("Adapter"), CORVANE_TEXT("USB"), CORVANE_TEXT("HomePlug Turbo Device"),
    CORVANE_TEXT("HomePlug 1.0 Device"), CORVANE_TEXT("HomePlug AV Device")};

// The name of a device type; empty outside 0 to 4.
inline std::string_view deviceTypeNameOf(std::int32_t type) {
  if (type < 0 || static_cast<std::size_t>(type) >= kDeviceTypeNames.size()) return {};
  return kDeviceTypeNames[static_cast<std::size_t>(type)];
}

struct LocalDevice {
  std::int32_t deviceType = 0;
  // Set once the device answered a parameter read (and for every AV or Turbo
  // device found); never cleared while the program runs.
  std::int32_t parametersReadable = 0;
  Mac deviceMac{};
  std::int32_t present = 0;  // answered in the latest detection
  // Shown by the diagnostics report; nothing counts them yet.
  std::int32_t readCount = 0;
  std::int32_t readKb = 0;
  std::int32_t writeCount = 0;
  std::int32_t writeKb = 0;
};

// AV chip names by the device id of a get-version confirmation, as
// Wireshark's HomePlug AV dissector names them; empty for others.
inline std::string_view avChipName(std::uint8_t deviceId) {
  switch (deviceId) {
    case 0x01: return "INT6000";
    case 0x02: return "INT6300";
    case 0x03: return "INT6400";
    case 0x04: return "AR7400";
    case 0x05: return "AR6405";
    case 0x20: return "QCA7450/QCA7420";
    case 0x21: return "QCA6410/QCA6411";
    case 0x22: return "QCA7000";
    default: return {};
  }
}

// Whether the firmware upgrade knows how to write this chip's flash: only
// the Intellon generation's module path is known.
inline bool avChipUpgradable(std::string_view chip) {
  return chip == "INT6000" || chip == "INT6300" || chip == "INT6400";
}

}  // namespace corvane::discovery
