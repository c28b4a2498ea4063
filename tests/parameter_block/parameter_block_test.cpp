// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "discovery/parameter_block.h"

namespace corvane::discovery {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the parameter block's validation, key read, address change and checksum, each on a block
// built in memory. soundBlock gives a block that passes, and a test then changes a few bytes so
// that the outcome can be put down to that change. ParameterBlock works on the attached buffer
// itself, so the block must outlive it, and edits made through it appear in the test's own vector.
// Attaching validates at once, yet a block that fails stays attached and can still be read or
// changed.
void putLe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  putLe16(b, at, static_cast<std::uint16_t>(v));
  putLe16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A version-3.3 block that passes every content rule, with one entry in the
// 100-byte table of rule 6 and one 24-byte item in it.
Bytes soundBlock() {
  Bytes b(kPibLength, 0);
  b[0] = 3;
  b[1] = 3;
  putLe16(b, 4, static_cast<std::uint16_t>(kPibLength));
  // The first address byte is 0x10, whose lowest bit is clear, so this is not a group address.
  // setDeviceMac later replaces these same six bytes.
  for (std::size_t i = 0; i < 6; ++i) b[12 + i] = static_cast<std::uint8_t>(0x10 + i);
  // The network key at bytes 100 to 115 runs from 0xA0 to 0xAF, the two values by which the key
  // test recognises it.
  for (std::size_t i = 0; i < 16; ++i) b[100 + i] = static_cast<std::uint8_t>(0xA0 + i);
  b[268] = 1;  // rule 5 active: one station entry
  b[269] = 0x42;
  b[277] = 1;
  b[278] = 0x10;
  // The number of entries in the table that starts at 784; the half-word at e + 2 is likewise the
  // number of items in the entry.
  putLe32(b, 556, 1);
  const std::size_t e = 784;
  putLe16(b, e + 2, 1);
  putLe32(b, e + 4, 226);
  b[e + 76] = 1;
  putLe32(b, e + 80, 10'000);
  putLe16(b, e + 88, 10'000);
  b[e + 91] = 4;
  // 180 is the highest value allowed, as 181 fails below. Byte 7828 then switches on the check of
  // bytes 7829 and 7830.
  putLe32(b, 7824, 180);
  b[7828] = 1;
  b[7829] = 2;
  b[7830] = 2;
  return b;
}

TEST(ParameterBlockValidation, SoundBlockPassesAndIsMarkedValidated) {
  Bytes block = soundBlock();
  ParameterBlock pib;
  EXPECT_EQ(pib.attachParameterBlock(block), kPibOk);
  EXPECT_TRUE(pib.validated());
}

TEST(ParameterBlockValidation, EachContentRuleFailsOnItsOwn) {
  static constexpr std::size_t e = 784;  // the first entry of rule 6's table
  struct Case {
    const char* rule;
    std::function<void(Bytes&)> breakIt;
  };
  // The numeric cases sit just outside their limits, such as 9,999 and 2,000,001 for word 80. The
  // two count cases test the bounds: 0xFFFF items of 24 bytes need 1,572,840 bytes, and 784 + 100
  // * 0xFFFFFFFF wraps to 684 in 32 bits, which would look as if it fitted.
  const Case cases[] = {
      {"1 group address", [](Bytes& b) { b[12] |= 0x01; }},
      {"2 byte 244", [](Bytes& b) { b[244] = 4; }},
      {"2 byte 245", [](Bytes& b) { b[245] = 3; }},
      {"2 byte 246", [](Bytes& b) { b[246] = 3; }},
      {"3 bits 4-5", [](Bytes& b) { b[254] = 0x20; }},
      {"3 bits 6-7", [](Bytes& b) { b[254] = 0x40; }},
      {"4", [](Bytes& b) { b[256] = 1, b[257] = 2; }},
      {"5 byte 269 zero", [](Bytes& b) { b[269] = 0; }},
      {"5 byte 269 0xFF", [](Bytes& b) { b[269] = 0xFF; }},
      {"5 byte 270", [](Bytes& b) { b[270] = 1; }},
      {"5 entry lead", [](Bytes& b) { b[278] = 0xFF; }},
      {"5 entry group bit", [](Bytes& b) { b[279] = 1; }},
      {"6a entry byte 1", [](Bytes& b) { b[e + 1] = 2; }},
      {"6a item word 4", [](Bytes& b) { putLe32(b, e + 8, 2); }},
      {"6a item word 0", [](Bytes& b) { putLe32(b, e + 4, 16); }},
      {"6a items past the block", [](Bytes& b) { putLe16(b, e + 2, 0xFFFF); }},
      {"6b x", [](Bytes& b) { b[e + 76] = 4; }},
      {"6b byte 77", [](Bytes& b) { b[e + 77] = 4; }},
      {"6b byte 78", [](Bytes& b) { b[e + 78] = 2; }},
      {"6b byte 79", [](Bytes& b) { b[e + 79] = 2; }},
      {"6b word 80 low", [](Bytes& b) { putLe32(b, e + 80, 9'999); }},
      {"6b word 80 high", [](Bytes& b) { putLe32(b, e + 80, 2'000'001); }},
      {"6b half-word 88 zero", [](Bytes& b) { putLe16(b, e + 88, 0); }},
      {"6b half-word 88 high", [](Bytes& b) { putLe16(b, e + 88, 10'001); }},
      {"6b byte 90", [](Bytes& b) { b[e + 90] = 2; }},
      {"6b byte 91", [](Bytes& b) { b[e + 91] = 3; }},
      {"6 entries past the block", [](Bytes& b) { putLe32(b, 556, 0xFFFFFFFF); }},
      {"7", [](Bytes& b) { b[2384] = 9; }},
      {"8", [](Bytes& b) { putLe32(b, 2572, 2); }},
      {"9 low", [](Bytes& b) { putLe32(b, 7824, 19); }},
      {"9 high", [](Bytes& b) { putLe32(b, 7824, 181); }},
      {"9 bytes 7829-7830", [](Bytes& b) { b[7829] = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Bytes block = soundBlock();
    c.breakIt(block);
    ParameterBlock pib;
    // All content rules share one result code, so the trace is what names the rule. A fresh block
    // for each case keeps earlier changes out.
    EXPECT_EQ(pib.attachParameterBlock(block), kPibContentFails);
    EXPECT_FALSE(pib.validated());
  }
}

TEST(ParameterBlockValidation, RulesThatAreNotTriggeredDoNotApply) {
  Bytes block = soundBlock();
  block[268] = 0;  // rule 5 off: its fields may hold anything
  block[269] = 0;
  block[784 + 76] = 2;  // x = 2: byte 91 is not looked at
  block[784 + 91] = 0;
  // With this byte 0, the 9 in byte 7829 is ignored; in the sound block, where it is 1, a 3 there
  // is enough to fail.
  block[7828] = 0;
  block[7829] = 9;
  ParameterBlock pib;
  EXPECT_EQ(pib.attachParameterBlock(block), kPibOk);
}

TEST(ParameterBlockValidation, VersionAndLengthAreCheckedFirst) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    int result;
  };
  // The first case also breaks rule 1 with 0xFF in byte 12, and the version result still wins. In
  // the last case the stated length is left alone and the buffer is cut below it.
  const Case cases[] = {
      {"version 3.4 is not checked at all", [](Bytes& b) { b[1] = 4, b[12] = 0xFF; }, kPibNotVersion33},
      {"version 2.3", [](Bytes& b) { b[0] = 2; }, kPibNotVersion33},
      {"length 7,991", [](Bytes& b) { putLe16(b, 4, 7991); }, kPibLengthWrong},
      {"image shorter than its length", [](Bytes& b) { b.resize(7000); }, kPibLengthWrong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = soundBlock();
    c.change(block);
    ParameterBlock pib;
    EXPECT_EQ(pib.attachParameterBlock(block), c.result);
    EXPECT_FALSE(pib.validated());
  }
  ParameterBlock none;
  EXPECT_EQ(none.validateParameterBlock(), kPibNoImage);
}

TEST(ParameterBlockKey, ReadNeedsVersionOnePointFour) {
  struct Case {
    std::uint8_t major, minor;
    int result;
  };
  // Major counts before minor: 0.9 is too old although 9 exceeds 4, and 2.0 is accepted although 0
  // is below 4.
  for (const Case& c : {Case{1, 3, kPibTooOld}, Case{0, 9, kPibTooOld}, Case{1, 4, kPibOk}, Case{2, 0, kPibOk},
                        Case{3, 4, kPibOk}}) {
    SCOPED_TRACE(c.major * 10 + c.minor);
    Bytes block = soundBlock();
    block[0] = c.major;
    block[1] = c.minor;
    ParameterBlock pib;
    pib.attachParameterBlock(block);
    std::array<std::uint8_t, 16> key;
    // The filler shows whether a refused read has touched the caller's buffer.
    key.fill(0x77);
    EXPECT_EQ(pib.readNetworkKey(key), c.result);
    EXPECT_EQ(key[0], c.result == kPibOk ? 0xA0 : 0x77);
    EXPECT_EQ(key[15], c.result == kPibOk ? 0xAF : 0x77);
  }
  ParameterBlock none;
  std::array<std::uint8_t, 16> key{};
  EXPECT_EQ(none.readNetworkKey(key), kPibNoImage);
  // Version 1.4 is new enough, but four bytes cannot hold a key that starts at byte 100, so the
  // length is what refuses it.
  Bytes tiny{1, 4, 0, 0};
  ParameterBlock small;
  small.attachParameterBlock(tiny);
  EXPECT_EQ(small.readNetworkKey(key), kPibLengthWrong);
}

TEST(ParameterBlockMac, ReservedAndGroupAddressesAreRefused) {
  struct Case {
    Mac address;
    int result;
  };
  // The first three are the reserved addresses and the fourth has the group bit set. The last is
  // one above the reserved range and is accepted, which pins down where the range ends.
  const Case cases[] = {
      {{0x00, 0xB0, 0x52, 0x00, 0x00, 0x01}, kPibAddressRefused},
      {{0x00, 0xB0, 0x52, 0x00, 0x00, 0x02}, kPibAddressRefused},
      {{0x00, 0xB0, 0x52, 0x00, 0x00, 0x03}, kPibAddressRefused},
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, kPibAddressRefused},
      {{0x00, 0xB0, 0x52, 0x00, 0x00, 0x04}, kPibOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(formatMac(c.address));
    Bytes block = soundBlock();
    ParameterBlock pib;
    pib.attachParameterBlock(block);
    EXPECT_EQ(pib.setDeviceMac(c.address), c.result);
    // Read from the test's own vector, this shows that the address is written through to the
    // attached buffer, and that a refusal leaves the old one there.
    const Mac stored{block[12], block[13], block[14], block[15], block[16], block[17]};
    EXPECT_EQ(stored == c.address, c.result == kPibOk);
  }
  Bytes old = soundBlock();
  old[0] = 1;
  old[1] = 3;
  ParameterBlock pib;
  pib.attachParameterBlock(old);
  // The address is the one accepted above, so the refusal comes from version 1.3 alone.
  EXPECT_EQ(pib.setDeviceMac({0x00, 0xB0, 0x52, 0x00, 0x00, 0x04}), kPibTooOld);
}

std::uint32_t complementOfXor(const Bytes& block, std::size_t length) {
  std::uint32_t sum = 0;
  // Combines whole little-endian words and leaves out up to three bytes at the end. The complement
  // is 0 exactly when the words combine to 0xFFFFFFFF, which is what a right checksum brings
  // about.
  for (std::size_t i = 0; i + 4 <= length; i += 4)
    sum ^= block[i] | block[i + 1] << 8 | block[i + 2] << 16 | static_cast<std::uint32_t>(block[i + 3]) << 24;
  return ~sum;
}

TEST(ParameterBlockChecksum, ComplementOfXorOverTheWholeBlockIsZeroAfterwards) {
  Bytes block = soundBlock();
  // The old value must not enter the new sum, or the block would no longer come out as 0.
  block[8] = 0x12;  // a stale checksum
  block[5000] = 0x99;
  ParameterBlock pib;
  EXPECT_EQ(pib.setParameterBlockChecksum(block), kPibOk);
  EXPECT_EQ(complementOfXor(block, kPibLength), 0u);

  Bytes other = soundBlock();
  other[1] = 4;  // not version 3.3: validation gives 3, the checksum is still made
  // The checksum covers the stated length and not the buffer: here the first 4,000 bytes, or 1,000
  // words.
  putLe16(other, 4, 4000);
  EXPECT_EQ(pib.setParameterBlockChecksum(other), kPibNotVersion33);
  EXPECT_EQ(complementOfXor(other, 4000), 0u);

  Bytes failing = soundBlock();
  failing[2384] = 9;
  // The result reports the validation, not whether a checksum was made: a block that fails a
  // content rule still gets a right one.
  EXPECT_EQ(pib.setParameterBlockChecksum(failing), kPibContentFails);
  EXPECT_EQ(complementOfXor(failing, kPibLength), 0u);
}

TEST(ParameterBlockChecksum, LengthsItCannotCoverAreRefused) {
  Bytes huge = soundBlock();
  // Minor version 4 keeps the 3.3 length rule out of play, so the refusal comes from the
  // checksum's own limits. The block further down stays at 3.3 and is refused for its stated
  // 7,991.
  huge[1] = 4;
  putLe16(huge, 4, 16'388);
  ParameterBlock pib;
  EXPECT_EQ(pib.setParameterBlockChecksum(huge), kPibLengthWrong);
  Bytes beyond = soundBlock();
  beyond[1] = 4;
  putLe16(beyond, 4, 9000);  // more than the image holds
  EXPECT_EQ(pib.setParameterBlockChecksum(beyond), kPibLengthWrong);
  Bytes wrong = soundBlock();
  putLe16(wrong, 4, 7991);
  EXPECT_EQ(pib.setParameterBlockChecksum(wrong), kPibLengthWrong);
  EXPECT_EQ(pib.setParameterBlockChecksum({}), kPibNoImage);
}

}  // namespace
}  // namespace corvane::discovery
