// SPDX-License-Identifier: GPL-3.0-or-later
// The picture fuzzer's seeds and former crashes, replayed in every build of
// the suite through the fuzzer's own body, and what the crashes taught.
#include <gtest/gtest.h>

#include <QImage>

#include "support/fuzz_replay.h"
#include "ui/bitmap.h"

extern "C" int replay_bitmap(const std::uint8_t*, std::size_t);

namespace corvane::test {
namespace {

TEST(BitmapFuzzReplay, SeedsAndFormerCrashesRunClean) {
  EXPECT_GT(replayFuzzInputs("bitmap", replay_bitmap), 0u) << "no seeds";
}

// Run-length data may name colours the file's table does not hold; drawing
// such a picture read past the table.
TEST(BitmapFuzzReplay, ColourIndexPastTheTableIsBlack) {
  const QImage image =
      ui::loadBitmap(QString(CORVANE_FIXTURES) + "/fuzz/bitmap/rle8_index_past_palette.bmp");
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_EQ(image.colorCount(), 256);
  EXPECT_EQ(image.pixelIndex(3, 0), 0x59);  // top row, written by the run after the jump
  EXPECT_EQ(image.pixel(3, 0), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace corvane::test
