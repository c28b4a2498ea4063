// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TransferState: the one multi-frame HomePlug AV module transfer (module
// read, module write, memory write) between its frames. Cleared at the
// start of every transfer and by the confirmations that end one.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "mme/chunk_cursor.h"
#include "mme/pending_request.h"

namespace corvane::mme {

// Transfer flags.
inline constexpr std::uint32_t kFlagCommit = 0x01;          // commit at the end instead of starting the firmware
inline constexpr std::uint32_t kFlagModuleWrite = 0x02;     // with 0x01 and 0x10: write modules
inline constexpr std::uint32_t kFlagCommitExtra = 0x10;     // added to the commit flags
inline constexpr std::uint32_t kFlagForceModules = 0x20;    // write modules whatever the other bits
inline constexpr std::uint32_t kFlagSecondPart = 0x200;     // a second part follows
inline constexpr std::uint32_t kFlagWriting = 0x400;        // a write is under way
inline constexpr std::uint32_t kWriteFlagsMask = 0x33;      // the caller's flags that a write keeps
inline constexpr std::uint32_t kModulePathFlags = kFlagCommit | kFlagModuleWrite | kFlagCommitExtra;

// Operation codes (also the result's kind).
inline constexpr std::uint32_t kOperationWrite = 7;
inline constexpr std::uint32_t kOperationRead = 9;

inline constexpr std::uint8_t kStepRetries = 3;
inline constexpr std::uint8_t kInitialCommitFlags = 2;
inline constexpr std::uint8_t kCommitImageWritten = 0x01;

enum class CurrentCursor { None, Image, Parameter };

struct TransferState {
  std::uint32_t flags = 0;
  std::uint32_t readSelector = 0;  // 1, 2 or 3 (reads only)
  std::uint32_t operation = 0;     // kOperationWrite, kOperationRead, 0 when idle
  std::uint8_t retriesLeft = 0;
  std::uint32_t expectedLength = 0;     // reads: where the transfer expects to end
  std::uint32_t nextHeaderOffset = 0;   // reads of module 1: offset of the next image header
  Mac host{};  // our card's address, as the transfer started
  Mac peer{};  // the device the transfer talks to
  PendingRequest pending;
  std::optional<ChunkCursor> imageCursor;
  std::optional<ChunkCursor> parameterCursor;
  CurrentCursor current = CurrentCursor::None;
  std::uint8_t commitFlags = 0;
  // Words 2 to 5 of the image header that the start-firmware request carries.
  std::array<std::uint32_t, 4> startValues{};

  ChunkCursor* currentCursor();
};

}  // namespace corvane::mme
