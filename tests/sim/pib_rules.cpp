// SPDX-License-Identifier: GPL-3.0-or-later
#include "pib_rules.h"

#include "platform/byte_reader.h"

namespace corvane::test {

namespace {

// Keeps a reference, so the vector must outlive it. A u8 read past the end gives 0 instead of
// touching memory.
struct Block {
  const std::vector<std::uint8_t>& bytes;
  std::uint8_t u8(std::size_t at) const { return at < bytes.size() ? bytes[at] : 0; }
  std::uint32_t le16(std::size_t at) const {
    ByteReader r(bytes);
    r.seek(at);
    return r.le16();
  }
  std::uint32_t le32(std::size_t at) const {
    ByteReader r(bytes);
    r.seek(at);
    return r.le32();
  }
};

// Applies when byte 268 is 1. The list at 278 has 7-byte entries, so a count of 2 checks offsets
// 278 and 285.
bool rule5(const Block& b) {
  if (b.u8(268) != 1) return true;
  if (b.u8(269) == 0 || b.u8(269) == 0xFF || (b.u8(270) & 1)) return false;
  for (std::size_t i = 0, at = 278; i < b.u8(277); ++i, at += 7)
    if (b.u8(at) == 0 || b.u8(at) == 0xFF || (b.u8(at + 1) & 1)) return false;
  return true;
}

// Items are 24 bytes apart from e + 4; the second starts at e + 28.
bool entryRules(const Block& b, std::size_t e) {
  if (b.u8(e + 1) >= 2) return false;
  for (std::size_t k = 0, item = e + 4; k < b.le16(e + 2); ++k, item += 24)
    if (b.le32(item + 4) >= 2 || (b.le32(item) >= 16 && b.le32(item) != 226)) return false;
  const std::uint8_t x = b.u8(e + 76);
  if (x >= 4 || (x != 0 && b.u8(e + 77) >= 4) || b.u8(e + 78) >= 2 || b.u8(e + 79) >= 2) return false;
  const std::uint32_t a = b.le32(e + 80);
  const std::uint32_t c = b.le16(e + 88);
  if (a < 10000 || a > 2000000 || c < 1 || c > 10000 || b.u8(e + 90) >= 2) return false;
  // The minimum of 4 is waived when x is 2.
  return x == 2 || b.u8(e + 91) >= 4;
}

}  // namespace

// The first failing rule decides: a wrong version gives 3 even if the length is wrong too.
int validateParameterBlock(const std::vector<std::uint8_t>& bytes) {
  const Block b{bytes};
  if (b.u8(0) != 3 || b.u8(1) != 3) return 3;
  // Checking the real size as well keeps the fixed offsets below, up to 7830, inside the block.
  if (b.le16(4) != 7992 || bytes.size() < 7992) return 7;
  if (b.u8(12) & 1) return 2;
  if (b.u8(244) >= 4 || b.u8(245) >= 3 || b.u8(246) >= 3) return 2;
  if (((b.u8(254) >> 4) & 3) >= 2 || (b.u8(254) >> 6) != 0) return 2;
  if (b.u8(256) == 1 && b.u8(257) >= 2) return 2;
  if (!rule5(b)) return 2;
  // Entries are 100 bytes apart: 784, 884 and so on.
  for (std::size_t m = 0; m < b.le32(556); ++m)
    if (!entryRules(b, 784 + 100 * m)) return 2;
  if (b.u8(2384) > 8 || b.le32(2572) >= 2) return 2;
  const std::uint32_t cycle = b.le32(7824);
  if (cycle < 20 || cycle > 180 || (b.u8(7828) == 1 && b.u8(7829) > b.u8(7830))) return 2;
  return 0;
}

}  // namespace corvane::test
