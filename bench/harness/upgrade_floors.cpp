// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness/upgrade_floors.h"

#include "harness/floors.h"
#include "upgrade/turbo_upgrade.h"

namespace corvane::bench {

// Works out how long an upgrade takes at the least by counting its requests from the byte sizes
// and multiplying by the wait or round trip of each. The AV floor is 0 as long as the waits it is
// built from are 0, while the AV limit grows with the round trip.
double avUpgradeFloorMs(std::size_t imageBytes, std::size_t blockBytes, std::size_t deviceBlockBytes) {
  // The probe sleeps 1 ms after its send, then passes over the echo and the confirmation.
  const double probe = kPollSleepMs + blockChunkMs();
  const double backup = static_cast<double>(chunksOf(deviceBlockBytes, kChunkBytes)) * blockChunkMs();
  // The last 1 is the commit: an image of 2500 bytes and a block of 1024 make 3 + 1 + 1 = 5
  // requests.
  const std::size_t requests = chunksOf(imageBytes, kChunkBytes) + chunksOf(blockBytes, kChunkBytes) + 1;
  return probe + backup + static_cast<double>(requests) * (blockChunkMs() + kPollSleepMs);
}

double avUpgradeLimitMs(std::size_t imageBytes, std::size_t blockBytes, std::size_t deviceBlockBytes,
                        double roundTripMs) {
  const std::size_t requests = 1 + chunksOf(deviceBlockBytes, kChunkBytes) + chunksOf(imageBytes, kChunkBytes) +
                               chunksOf(blockBytes, kChunkBytes) + 1;
  return static_cast<double>(requests) * roundTripMs;
}

double turboUpgradeFloorMs(std::size_t imageBytes, std::size_t configBytes) {
  using namespace upgrade;
  // No configuration means no sections; the size with options means three, and any other size two.
  const std::size_t sections = configBytes == 0 ? 0 : configBytes == kConfigWithOptions ? 3 : 2;
  const double block = kBlockWaitMs + kExtraWaitMs;
  const double command = kCommandWaitMs + kExtraWaitMs;
  const double checksum = kChecksumWaitMs + kExtraWaitMs;
  const double blocks = static_cast<double>(chunksOf(imageBytes, kLoaderBlockSize) + sections);
  return kAfterRestartMs + blocks * block + 2 * command + static_cast<double>(1 + sections) * checksum +
         kAfterResetMs;
}

}  // namespace corvane::bench
