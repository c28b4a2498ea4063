// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host's acceptance of a parameter block, written out here from the
// block's rules so that the simulated device's block is checked by an
// independent reader: 0 valid, 2 a content rule fails, 3 not version 3.3,
// 7 the length field is not 7,992.
#include <cstdint>
#include <vector>

namespace corvane::test {

int validateParameterBlock(const std::vector<std::uint8_t>& block);

}  // namespace corvane::test
