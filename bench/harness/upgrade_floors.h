// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floors of the two firmware upgrades, in the sense of floors.h.
#include <cstddef>

namespace corvane::bench {

// The AV upgrade on the module path (a chip other than the INT6000, commit
// afterwards): the configuration block probe, the backup read of the
// device's parameter block, then every write request and the commit, each
// confirmed and followed by the transfer's own 1 ms.
double avUpgradeFloorMs(std::size_t imageBytes, std::size_t blockBytes, std::size_t deviceBlockBytes);
// Its limit: one round trip to the local device (roundTripMs, the latency of
// one crossing in process) for the probe, every backup chunk, every write
// request and the commit.
double avUpgradeLimitMs(std::size_t imageBytes, std::size_t blockBytes, std::size_t deviceBlockBytes,
                        double roundTripMs);
// The Turbo upgrade: the pause after the loader restart, a fixed wait per
// image block and configuration section, commit and verify, a checksum wait
// for the image and every section, and the pause after the reset.
double turboUpgradeFloorMs(std::size_t imageBytes, std::size_t configBytes);

}  // namespace corvane::bench
