// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames as the simulated home-av adapters send them: the answers to a get
// version, a network information and a read configuration block request of
// the local device. The decoder benchmark feeds them to decodeAvMessage.
#include <cstdint>
#include <vector>

namespace corvane::bench {

using Frame = std::vector<std::uint8_t>;

struct LocalAnswers {
  Frame getVersion;   // 0xA001
  Frame networkInfo;  // 0xA039, with the three remote stations
  Frame configBlock;  // 0xA059
};

// Empty frames when the scenario did not answer.
LocalAnswers homeAvLocalAnswers();

}  // namespace corvane::bench
