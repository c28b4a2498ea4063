// SPDX-License-Identifier: GPL-3.0-or-later
// The key-carrying HomePlug 1.0 / Turbo frames, byte for byte against
// fixtures written from their layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hex.h"
#include "security/key_frames.h"

namespace corvane::security {
namespace {

// Every frame builder is called with fixed addresses and counting keys, and its whole output is
// compared with a literal. A wrong length, order or padding byte therefore fails as surely as a
// wrong key.
const Mac kCard{0x02, 0x43, 0x56, 0x53, 0x00, 0x01};
const Mac kLocal{0x00, 0x0B, 0x3B, 0x4E, 0x10, 0x01};

// Counting bytes make a shifted or overlong copy visible: key(0x10) runs from 10 to 1F, and a
// frame may hold only 10 to 17.
KeyBlock key(std::uint8_t first) {
  KeyBlock k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(first + i);
  return k;  // bytes 8..15 must never reach a frame
}

std::vector<std::uint8_t> hex(const std::string& text) { return corvane::test::hexBytes(text); }

TEST(KeyFrames, MatchTheirLayouts) {
  const LocalParameters parameters{0x42, 0x01, 0x00};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;
    std::string expected;
  };
  // Without parameters the key slot frame ends in five zero bytes in place of 1F 03 and its three
  // values, so both kinds are 31 bytes long. The Turbo local key frame has no such filling and
  // stops at 26.
  const Case cases[] = {
      {"key slot with parameters", makeKeySlotFrame(kCard, kBroadcastMac, 0, key(0x10), &parameters),
       "FFFFFFFFFFFF 024356530001 887B 02 04 09 00 1011121314151617 1F 03 420100"},
      {"key slot alone", makeKeySlotFrame(kCard, kLocal, 1, key(0x20), nullptr),
       "000B3B4E1001 024356530001 887B 01 04 09 01 2021222324252627 0000000000"},
      {"local parameters", makeLocalParametersFrame(kCard, {0x42, 0x01, 0x01}),
       "FFFFFFFFFFFF 024356530001 887B 01 1F 03 420101"},
      {"Turbo local key", makeTurboLocalKeyFrame(kCard, kLocal, key(0x30)),
       "000B3B4E1001 024356530001 887B 01 04 09 01 3031323334353637"},
      {"Turbo wrapped key", makeTurboWrappedKeyFrame(kCard, key(0x40), key(0x50)),
       "FFFFFFFFFFFF 024356530001 887B 01 14 0A 01 00 4041424344454647 887B 01 04 09 01 5051525354555657"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.frame, hex(c.expected)) << c.what;
}

}  // namespace
}  // namespace corvane::security
