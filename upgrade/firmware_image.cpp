// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade/firmware_image.h"

#include <optional>

#include "mme/chunk_cursor.h"
#include "mme/transfer_engine.h"
#include "mme/transfer_state.h"

namespace corvane::upgrade {

namespace {

// Works on image bytes already in memory: checks the header chain, picks the transfer flags and
// counts the requests. The flags decide what is counted: the whole image when modules are written,
// otherwise only the image behind the last header. The chain walk tests each length and link
// before it relies on it.
constexpr std::size_t kHeaderImageChecksum = 4;  // word 4: the checksum of the image after the header

std::size_t chunksOf(std::size_t length) {
  // Rounds up: 1,025 bytes take 2 chunks, 1,024 take 1, and 0 take none.
  return (length + mme::kTransferChunkSize - 1) / mme::kTransferChunkSize;
}

}  // namespace

std::uint32_t upgradeFlagsFor(std::string_view avChipText, bool commitAfterUpgrade) {
  if (avChipText == "INT6000") return commitAfterUpgrade ? kFlagsInt6000Commit : kFlagsInt6000Start;
  return commitAfterUpgrade ? kFlagsCommit : kFlagsMemory;
}

bool writesModules(std::uint32_t upgradeFlags) {
  const std::uint32_t flags = upgradeFlags & mme::kWriteFlagsMask;
  // kFlagForceModules is enough alone; kModulePathFlags counts only with all its bits set.
  return (flags & mme::kFlagForceModules) || (flags & mme::kModulePathFlags) == mme::kModulePathFlags;
}

bool firmwareImageSound(std::span<const std::uint8_t> image) {
  std::size_t offset = 0;
  for (;;) {
    // The offset is tested first because the unsigned subtraction would wrap past the end.
    if (offset >= image.size() || image.size() - offset < mme::kImageHeaderSize) return false;
    const auto header = image.subspan(offset, mme::kImageHeaderSize);
    if (!mme::imageHeaderSound(header)) return false;
    const mme::ImageHeader words = mme::readImageHeader(header);
    const std::size_t imageStart = offset + mme::kImageHeaderSize;
    const std::uint32_t length = words[mme::kHeaderImageLength];
    if (length > image.size() - imageStart) return false;
    // Seeded with the stored checksum, the sum comes to 0 when the image matches.
    if (mme::checksum32(image.subspan(imageStart, length), words[kHeaderImageChecksum]) != 0) return false;
    const std::uint32_t next = words[mme::kHeaderNextHeader];
    if (next == 0) return true;
    // Offsets must grow, or a link back would loop for ever.
    if (next <= offset) return false;  // a chain only runs forward
    offset = next;
  }
}

std::size_t plannedRequests(std::span<const std::uint8_t> image, std::size_t blockSize,
                            std::uint32_t upgradeFlags) {
  const std::size_t finish = 1;
  // An image of 2,500 bytes and a block of 1,000 give 3 + 1 + 1 = 5.
  if (writesModules(upgradeFlags)) return chunksOf(image.size()) + chunksOf(blockSize) + finish;
  const std::optional<std::size_t> last = mme::findLastImageHeader(image);
  if (!last) return 0;
  const std::uint32_t length = mme::readImageHeader(image.subspan(*last))[mme::kHeaderImageLength];
  return chunksOf(length) + chunksOf(blockSize) + finish;
}

}  // namespace corvane::upgrade
