// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checks and figures of an AV upgrade that need no device: the firmware
// image's header chain, the transfer flags of a chip, and how many requests
// a transfer will send.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::upgrade {

// Transfer flags handed to startModuleWrite.
inline constexpr std::uint32_t kFlagsInt6000Commit = 0x23;
inline constexpr std::uint32_t kFlagsInt6000Start = 0x22;
inline constexpr std::uint32_t kFlagsCommit = 0x13;
inline constexpr std::uint32_t kFlagsMemory = 0x00;

// 0x23 / 0x22 for "INT6000" (exact), 0x13 / 0x00 for any other chip.
std::uint32_t upgradeFlagsFor(std::string_view avChipText, bool commitAfterUpgrade);
// Whether the transfer writes modules (else it writes memory and starts the firmware).
bool writesModules(std::uint32_t upgradeFlags);

// A sound image: a chain of 44-byte headers from the first byte, each sound
// (checksum), each followed by the image it announces inside the file and
// matching that header's image checksum, each link pointing forward inside
// the file, the last one's link 0.
bool firmwareImageSound(std::span<const std::uint8_t> image);

// Requests of a whole transfer: chunks of 1,024 bytes of what is written,
// then the commit or start request. 0 when the image has no usable chain on
// the memory path.
std::size_t plannedRequests(std::span<const std::uint8_t> image, std::size_t blockSize,
                            std::uint32_t upgradeFlags);

}  // namespace corvane::upgrade
