// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The management-frame filter every card handle carries: accept EtherType
// 0x887B and 0x88E1, drop everything else.
#include <array>
#include <cstddef>
#include <cstdint>

#include "link/capture_backend.h"

namespace corvane::link {

inline constexpr std::uint16_t kEtherTypeHomePlug = 0x887B;
inline constexpr std::uint16_t kEtherTypeHomePlugAv = 0x88E1;

const std::array<FilterInstruction, 7>& captureFilter();

// Runs a filter program over a frame (libpcap's own interpreter): the number
// of bytes to accept, 0 to drop.
unsigned runFilter(std::span<const FilterInstruction> program, const std::uint8_t* frame,
                   std::size_t length);

}  // namespace corvane::link
