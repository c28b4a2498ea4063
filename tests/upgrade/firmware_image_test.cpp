// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware image check and the transfer flags of each chip.
#include <gtest/gtest.h>

#include "sim/av_images.h"
#include "upgrade/firmware_image.h"

namespace corvane::upgrade {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes twoImages() { return sim::makeFirmwareImage("INT6400-MAC-5-2", 2048); }
// The second image of the pair on its own: one sound header, the last of its chain.
Bytes oneImage() {
  const Bytes both = twoImages();
  const std::size_t second = sim::readImageChain(both)->back().offset;
  return Bytes(both.begin() + static_cast<long>(second), both.end());
}
void putLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Rewrites a header word and keeps the header sound.
void setWord(Bytes& b, std::size_t header, int word, std::uint32_t value) {
  putLe32(b, header + 4 * word, value);
  std::uint32_t x = 0;
  for (int w = 0; w < 10; ++w) x ^= b[header + 4 * w] | b[header + 4 * w + 1] << 8 | b[header + 4 * w + 2] << 16 |
                                    static_cast<std::uint32_t>(b[header + 4 * w + 3]) << 24;
  putLe32(b, header + 40, ~x);
}

TEST(FirmwareImage, AcceptsEverySoundChainAndRefusesEveryOther) {
  struct Case {
    const char* name;
    Bytes image;
    bool sound;
  };
  Bytes loop = twoImages();
  setWord(loop, 300, 9, 0);  // the second header links back to the first
  setWord(loop, 300, 9, 4);
  Bytes outside = twoImages();
  setWord(outside, 0, 9, static_cast<std::uint32_t>(outside.size()));
  Bytes longer = oneImage();
  setWord(longer, 0, 3, static_cast<std::uint32_t>(longer.size()));
  Bytes tooShort = oneImage();
  tooShort.resize(43);
  Bytes unsound = twoImages();
  unsound[300 + 12] ^= 0x01;
  const Case cases[] = {
      {"one header", oneImage(), true},
      {"two headers", twoImages(), true},
      {"empty", {}, false},
      {"shorter than a header", tooShort, false},
      {"second header unsound", unsound, false},
      {"link leaves the file", outside, false},
      {"link runs backward", loop, false},
      {"image longer than the file", longer, false},
  };
  for (const Case& c : cases) EXPECT_EQ(firmwareImageSound(c.image), c.sound) << c.name;
}

TEST(FirmwareImage, FlagsFollowTheChipAndTheProbe) {
  EXPECT_EQ(upgradeFlagsFor("INT6000", true), 0x23u);
  EXPECT_EQ(upgradeFlagsFor("INT6000", false), 0x22u);
  EXPECT_EQ(upgradeFlagsFor("INT6400", true), 0x13u);
  EXPECT_EQ(upgradeFlagsFor("INT6300", false), 0x00u);
  EXPECT_EQ(upgradeFlagsFor("int6000", true), 0x13u);  // the comparison is exact
  EXPECT_TRUE(writesModules(0x22));
  EXPECT_TRUE(writesModules(0x13));
  EXPECT_FALSE(writesModules(0x00));
}

}  // namespace
}  // namespace corvane::upgrade
