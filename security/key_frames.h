// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HomePlug 1.0 / Turbo frames that carry keys: the key-slot entry (with
// or without the local-parameter entry), the local-parameter frame, the
// Turbo local key and the Turbo wrapper that hands the local device a remote
// device's key together with the entry to deliver. Built field by field;
// sendFrame pads them to 60 bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mac.h"
#include "security/keys.h"

namespace corvane::security {

// Entry lengths as the frames state them.
inline constexpr std::uint8_t kSetKeyEntryLength = 9;          // slot + 8 key bytes
inline constexpr std::uint8_t kLocalParametersEntryLength = 3;  // bytes A, B, C
inline constexpr std::uint8_t kWrapperEntryLength = 10;        // 1, 0, the remote device's key

// Frame lengths of the meaningful bytes.
inline constexpr std::size_t kKeySlotFrameLength = 31;
inline constexpr std::size_t kLocalParametersFrameLength = 20;
inline constexpr std::size_t kTurboLocalKeyFrameLength = 26;
inline constexpr std::size_t kTurboWrappedKeyFrameLength = 41;

inline constexpr std::uint8_t kTurboKeySlot = 1;  // Turbo keys always go to slot 1

// The three local-parameter bytes: A, B and C (C = the key slot used for sending).
struct LocalParameters {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
};

// 31 bytes: a set-key entry for `slot`, followed by the local-parameter
// entry when `parameters` is given (the entry count says 2), else zero.
std::vector<std::uint8_t> makeKeySlotFrame(const Mac& source, const Mac& destination, std::uint8_t slot,
                                           const KeyBlock& key, const LocalParameters* parameters);
std::vector<std::uint8_t> makeLocalParametersFrame(const Mac& source, const LocalParameters& parameters);
std::vector<std::uint8_t> makeTurboLocalKeyFrame(const Mac& source, const Mac& localDevice, const KeyBlock& key);
// Always to broadcast: the frame names no remote device, only its key.
std::vector<std::uint8_t> makeTurboWrappedKeyFrame(const Mac& source, const KeyBlock& deviceKey,
                                                   const KeyBlock& networkKey);

}  // namespace corvane::security
