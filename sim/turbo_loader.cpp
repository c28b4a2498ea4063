// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/turbo_loader.h"

#include <algorithm>

#include "platform/byte_reader.h"

namespace corvane::sim {
namespace {

// Plays the loader side of a flash update on a simulated adapter. enter() opens a session;
// handle() then reads the command code from each frame and passes it on. Written blocks gather in
// a staging map, a commit moves the chosen modules into flash, and checksums are taken from flash
// alone, so a block counts there only after its commit. Outside a session a frame gets an empty
// outcome. Flash contents outlive both the reset and the next enter().
constexpr std::size_t kCommandOffset = 17;     // after the entry type and length bytes
constexpr std::size_t kBlockHeaderSize = 10;   // module, offset and data length before the data
constexpr std::size_t kMaxBlockData = 1024;    // data bytes one write block carries at most
constexpr std::uint32_t kVerifyValue = 0x40;   // the only verify request the loader knows
constexpr std::size_t kImageCapacity = 1 << 20;  // flash room for the MAC image

// Flash room per module; 0 for a module the loader does not know.
std::size_t capacityOf(std::uint32_t module) {
  switch (module) {
    case kLoaderIdentityModule: return 128;
    case kLoaderParameterModule: return 256;
    case kLoaderOptionModule: return 512;
    case kLoaderImageModule: return kImageCapacity;
    default: return 0;
  }
}

LoaderResponse answer(LoaderCommand command, std::uint8_t status) {
  return LoaderResponse{static_cast<std::uint8_t>(command), status, {}, {}, {}};
}

}  // namespace

void TurboLoader::enter() {
  active_ = true;
  committed_ = false;
  staged_.clear();
}

LoaderOutcome TurboLoader::handle(const std::uint8_t* frame, std::size_t length) {
  LoaderOutcome outcome;
  if (!active_) return outcome;
  ByteReader reader(frame, length);
  reader.seek(kCommandOffset);
  const auto command = static_cast<LoaderCommand>(reader.u8());
  reader.be16();  // parameter length, checked by the write block only
  const std::uint32_t first = reader.be32();
  // Both numbers are read ahead whatever the command is, and a case answers only if the numbers it
  // needs fitted in the frame; a Commit cut off inside its mask gets no response.
  const bool hasFirst = reader.ok();
  const std::uint32_t second = reader.be32();
  const bool hasSecond = reader.ok();
  switch (command) {
    case LoaderCommand::WriteBlock: outcome.response = writeBlock(frame, length); break;
    case LoaderCommand::Commit:
      if (hasFirst) outcome.response = commit(first);
      break;
    case LoaderCommand::Verify:
      if (hasFirst) outcome.response = verify(first);
      break;
    case LoaderCommand::Checksum:
      if (hasSecond) outcome.response = checksumOf(first, second);
      break;
    case LoaderCommand::HardwareReset:
      active_ = false;
      staged_.clear();
      outcome.reset = true;
      break;
  }
  return outcome;
}

LoaderResponse TurboLoader::writeBlock(const std::uint8_t* frame, std::size_t length) {
  ByteReader reader(frame, length);
  reader.seek(kCommandOffset + 1);
  const std::uint16_t parameterLength = reader.be16();
  const std::uint32_t module = reader.be32();
  const std::uint32_t offset = reader.be32();
  const std::uint16_t dataLength = reader.be16();
  const std::size_t dataOffset = reader.offset();
  reader.skip(dataLength);
  const std::size_t capacity = capacityOf(module);
  // The offset is compared with the capacity before the subtraction, which could otherwise wrap.
  // For module 0x10, with room for 128 bytes, offset 120 takes 8 data bytes (parameter length 18)
  // but not 9.
  const bool sound = reader.ok() && dataLength <= kMaxBlockData &&
                     parameterLength == dataLength + kBlockHeaderSize && capacity > 0 &&
                     offset <= capacity && dataLength <= capacity - offset;
  if (!sound) return answer(LoaderCommand::WriteBlock, kLoaderRefused);
  auto& staged = staged_[module];
  // Blocks may come in any order: 16 bytes at offset 64 of an empty module make it 80 bytes long
  // with 64 leading zeros, and a later block at 0 fills those without shrinking it.
  if (staged.size() < offset + dataLength) staged.resize(offset + dataLength, 0);
  std::copy_n(frame + dataOffset, dataLength, staged.begin() + offset);
  return answer(LoaderCommand::WriteBlock, kLoaderOk);
}

LoaderResponse TurboLoader::commit(std::uint32_t mask) {
  // All or nothing: every module in the mask must be known and written.
  std::vector<std::uint32_t> modules;
  // Shifting past bit 31 leaves 0, which ends the loop. Mask 0x110 gives modules 0x10 and 0x100;
  // mask 0 gives none and is refused below.
  for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
    if (!(mask & bit)) continue;
    if (capacityOf(bit) == 0 || !staged_.count(bit)) return answer(LoaderCommand::Commit, kLoaderRefused);
    modules.push_back(bit);
  }
  if (modules.empty()) return answer(LoaderCommand::Commit, kLoaderRefused);
  for (const std::uint32_t module : modules) {
    // The module is replaced whole, so a shorter image keeps no tail of the old one. With the
    // staged entry erased, the next commit of this module needs new write blocks.
    flash_[module] = std::move(staged_[module]);
    staged_.erase(module);
  }
  committed_ = true;
  return answer(LoaderCommand::Commit, kLoaderOk);
}

LoaderResponse TurboLoader::verify(std::uint32_t value) const {
  const bool sound = value == kVerifyValue && committed_;
  return answer(LoaderCommand::Verify, sound ? kLoaderOk : kLoaderRefused);
}

LoaderResponse TurboLoader::checksumOf(std::uint32_t module, std::uint32_t length) const {
  const auto found = flash_.find(module);
  if (found == flash_.end() || length > found->second.size())
    return answer(LoaderCommand::Checksum, kLoaderRefused);
  LoaderResponse response = answer(LoaderCommand::Checksum, kLoaderOk);
  response.module = module;
  response.length = length;
  response.checksum = checksum(found->second.data(), length);
  return response;
}

std::vector<std::uint8_t> TurboLoader::flash(std::uint32_t module) const {
  const auto found = flash_.find(module);
  return found == flash_.end() ? std::vector<std::uint8_t>{} : found->second;
}

std::uint32_t TurboLoader::checksum(const std::uint8_t* data, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    // Bytes 01 02 03 04 05 make the words 0x04030201 and 0x00000005; their XOR is 0x04030204 and
    // the result 0xFBFCFDFB. No data at all gives 0xFFFFFFFF.
    for (std::size_t b = 0; b < 4 && i + b < length; ++b) word |= static_cast<std::uint32_t>(data[i + b]) << (8 * b);
    sum ^= word;
  }
  return ~sum;
}

}  // namespace corvane::sim
