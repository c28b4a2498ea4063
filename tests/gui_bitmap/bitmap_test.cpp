// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the maker's BMP pictures: placement, colours, and bad files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/byte_writer.h"
#include "ui/bitmap.h"

using corvane::ui::drawBitmap;
using corvane::ui::loadBitmap;

namespace {

// Writes BMP files into a temporary folder, draws them onto a white target and compares pixels, so
// that misplaced, flipped or stray drawing shows up. The good pictures come from Qt's own BMP
// writer, the run-length one is put together byte by byte, and the bad ones are good files cut
// short or with header fields overwritten. For the altered headers the tests fix only where
// drawing may happen, not whether anything is drawn. A last test loads the shipped pictures from
// the source tree and checks their sizes.
constexpr QRgb background = 0xFFFFFFFF;

// A picture whose every pixel differs, so a flip or shift shows.
QImage patternImage(int width, int height) {
  // Red grows by 2 per column and green by 5 per row, so pixels stay distinct up to 128 by 52,
  // beyond which the 8-bit channels wrap. The largest picture here, 100 by 40, reaches 198 and
  // 195.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 2, y * 5, 100 + (x + y) % 50));
  return image;
}

QImage palettedImage(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorTable({qRgb(0x11, 0x00, 0x88), qRgb(0xF5, 0xA6, 0x23), qRgb(0, 0x80, 0)});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, (x + y) % 3);
  return image;
}

QByteArray bmpBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

QImage blankTarget(int width = 300, int height = 200) {
  QImage target(width, height, QImage::Format_RGB32);
  target.fill(background);
  return target;
}

// True when every pixel outside `area` is still the background.
bool untouchedOutside(const QImage& target, const QRect& area) {
  // An empty area contains no pixel, so passing {} demands that the whole target be unchanged.
  for (int y = 0; y < target.height(); ++y)
    for (int x = 0; x < target.width(); ++x)
      if (!area.contains(x, y) && target.pixel(x, y) != background) return false;
  return true;
}

void drawOnto(QImage& target, const QString& file, int x, int y) {
  // The painter ends when it goes out of scope, so the drawing is complete before the caller reads
  // the target.
  QPainter painter(&target);
  drawBitmap(file, painter, x, y);
}

void putLe32(QByteArray& bytes, int offset, std::uint32_t value) {
  // Lowest byte first, as BMP stores numbers: 3000 is 0x0BB8 and becomes B8 0B 00 00. All four
  // bytes must already exist in the array.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putLe16(QByteArray& bytes, int offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Offsets of the BMP header fields the bad-file cases lie about.
constexpr int fileSizeField = 2;
constexpr int pixelOffsetField = 10;
constexpr int widthField = 18;
constexpr int heightField = 22;
constexpr int bitCountField = 28;
constexpr int compressionField = 30;
constexpr int coloursUsedField = 46;
// The 14-byte file header plus the 40-byte info header; a colour table or the pixels follow.
constexpr int headersSize = 54;
constexpr std::uint32_t compressionRle8 = 1;

class BitmapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "test_gui_bitmap";
    static char* argv[] = {name, nullptr};
    // Only one application object may exist in a process, and it is left alive for the later
    // tests.
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }

  // Files are named relative to the current folder, as the pages name them.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    previous_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  }
  // Runs before folder_ is destroyed, so the process has left the temporary folder by the time it
  // is deleted.
  void TearDown() override { QDir::setCurrent(previous_); }

  static void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    // A failure here returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir folder_;
  QString previous_;
};

TEST_F(BitmapTest, DrawsAtItsOwnSizeWithTopLeftAtThePoint) {
  const QImage picture = patternImage(100, 40);
  writeFile("oemBig.bmp", bmpBytes(picture));
  QImage target = blankTarget();
  drawOnto(target, "oemBig.bmp", 80, 25);

  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      // The last column is 80 + 100 - 1 = 179 and the last row 25 + 40 - 1 = 64; one pixel further
      // must be background.
      const bool inside = x >= 80 && x <= 179 && y >= 25 && y <= 64;
      const QRgb expected = inside ? picture.pixel(x - 80, y - 25) : background;
      ASSERT_EQ(target.pixel(x, y), expected) << "at " << x << "," << y;
    }
  }
}

TEST_F(BitmapTest, PalettedPictureKeepsItsColourTable) {
  const QImage picture = palettedImage(16, 8);
  writeFile("cert.bmp", bmpBytes(picture));
  QImage target = blankTarget();
  drawOnto(target, "cert.bmp", 3, 4);

  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      ASSERT_EQ(target.pixel(3 + x, 4 + y), picture.pixel(x, y)) << "at " << x << "," << y;
}

TEST_F(BitmapTest, DrawsOntoAWidgetFromItsPaintEvent) {
  writeFile("oemSmall.bmp", bmpBytes(patternImage(20, 10)));
  struct Page : QWidget {
    void paintEvent(QPaintEvent*) override { drawBitmap("oemSmall.bmp", this, 10, 30); }
  } page;
  page.resize(60, 60);
  // grab renders the widget through its paintEvent, so it need not be shown.
  const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(10, 30), patternImage(20, 10).pixel(0, 0));
  // The picture's last pixel, (19, 9), lands at 10 + 19 and 30 + 9.
  EXPECT_EQ(shot.pixel(29, 39), patternImage(20, 10).pixel(19, 9));
}

TEST_F(BitmapTest, MissingOrEmptyFileDrawsNothing) {
  writeFile("empty.bmp", {});
  for (const char* name : {"absent.bmp", "empty.bmp", ""}) {
    QImage target = blankTarget();
    // The copy shares its pixels with target until something paints on target, which then gets its
    // own, so this one stays blank.
    const QImage before = target;
    drawOnto(target, name, 80, 25);
    EXPECT_EQ(target, before) << name;
    EXPECT_TRUE(loadBitmap(name).isNull()) << name;
  }
  // The widget overload must also cope with a null widget when there is no picture to draw.
  drawBitmap("absent.bmp", static_cast<QWidget*>(nullptr), 0, 0);
}

// Every prefix of a real file is short of rows: nothing is drawn, not even
// the rows that are there.
TEST_F(BitmapTest, TruncatedFilesDrawNothing) {
  for (const QImage& picture : {patternImage(30, 12), palettedImage(30, 12)}) {
    const QByteArray whole = bmpBytes(picture);
    // Stops one byte short of the full size, since the whole file would rightly be drawn.
    for (int length = 0; length < whole.size(); ++length) {
      writeFile("cut.bmp", whole.left(length));
      QImage target = blankTarget(60, 30);
      drawOnto(target, "cut.bmp", 20, 10);
      ASSERT_TRUE(untouchedOutside(target, {})) << "length " << length;
    }
  }
}

// A 4x2 run-length picture whose delta escape skips pixels: they show as
// colour 0, never as leftover memory.
TEST_F(BitmapTest, PixelsSkippedByRunLengthDataAreColourZero) {
  const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
  std::vector<std::uint8_t> bytes;
  corvane::ByteWriter out(bytes);
  const std::uint8_t runs[] = {2, 1, 0, 2, 1, 1, 1, 1, 0, 1};  // 2 red, jump (1,1), 1 red, end
  // 54 bytes of headers and two 4-byte colours put the pixels at 62; the 10 bytes of runs make the
  // file 72 bytes long.
  const std::uint32_t pixelOffset = headersSize + 2 * 4;
  out.bytes("BM", 2);
  out.le32(pixelOffset + sizeof runs);
  out.le32(0);
  out.le32(pixelOffset);
  for (std::uint32_t field : {40u, 4u, 2u}) out.le32(field);  // header size, width, height
  out.le16(1);
  out.le16(8);
  out.le32(compressionRle8);
  out.le32(sizeof runs);
  // Resolution across and down, then the number of colours used and of important ones.
  for (std::uint32_t field : {2835u, 2835u, 2u, 2u}) out.le32(field);
  // Masking off alpha leaves 0xRRGGBB, which little-endian order writes as blue, green, red, 0:
  // red becomes 00 00 FF 00.
  for (QRgb colour : {blue, red}) out.le32(colour & 0xFFFFFF);  // blue, green, red, 0
  out.bytes(runs, sizeof runs);
  writeFile("rle.bmp", QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

  const QImage image = loadBitmap("rle.bmp").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(4, 2));
  // BMP rows run from the bottom up. The first run fills x 0 and 1 of the bottom row, the jump
  // moves from x 2 to x 3 one row up, and the last red pixel lands at the end of the top row.
  const QRgb expected[2][4] = {{blue, blue, blue, red}, {red, red, blue, blue}};  // top row first
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST_F(BitmapTest, LyingHeadersAreSurvived) {
  const QByteArray good = bmpBytes(patternImage(30, 12));
  using Edit = std::function<void(QByteArray&)>;
  const std::vector<std::pair<const char*, Edit>> cases = {
      {"file size far beyond the end", [](QByteArray& b) { putLe32(b, fileSizeField, 0x7FFFFFFF); }},
      {"pixel offset beyond the end", [](QByteArray& b) { putLe32(b, pixelOffsetField, 0x00FFFFFF); }},
      {"pixel offset inside the headers", [](QByteArray& b) { putLe32(b, pixelOffsetField, 2); }},
      {"huge width", [](QByteArray& b) { putLe32(b, widthField, 0x7FFFFFFF); }},
      {"huge height", [](QByteArray& b) { putLe32(b, heightField, 0x7FFFFFFF); }},
      {"most negative height", [](QByteArray& b) { putLe32(b, heightField, 0x80000000); }},
      {"width larger than the data", [](QByteArray& b) { putLe32(b, widthField, 3000); }},
      {"zero width", [](QByteArray& b) { putLe32(b, widthField, 0); }},
      {"odd bit depth", [](QByteArray& b) { putLe16(b, bitCountField, 7); }},
      {"paletted without a colour table",
       [](QByteArray& b) {
         // The source picture was saved without a palette, so the 256 entries of 4 bytes claimed
         // here would have to come out of pixel data.
         putLe16(b, bitCountField, 8);
         putLe32(b, coloursUsedField, 256);
       }},
      {"colour count beyond the file", [](QByteArray& b) {
         putLe16(b, bitCountField, 4);
         putLe32(b, coloursUsedField, 0xFFFFFFFF);
       }},
      {"run-length data that is noise", [](QByteArray& b) {
         // The ordinary pixel bytes are now read as run codes, with runs and jumps that may lead
         // outside the picture.
         putLe16(b, bitCountField, 8);
         putLe32(b, compressionField, 1);
       }},
      {"4-bit run-length data that is noise", [](QByteArray& b) {
         putLe16(b, bitCountField, 4);
         putLe32(b, compressionField, 2);
       }},
      {"bit fields without masks", [](QByteArray& b) {
         // This compression value says that colour masks are given, but none were written.
         putLe16(b, bitCountField, 16);
         putLe32(b, compressionField, 3);
       }},
      {"headers only", [](QByteArray& b) { b.truncate(headersSize); }},
  };
  for (const auto& [name, edit] : cases) {
    // Each case edits its own copy, so the lies do not add up.
    QByteArray bytes = good;
    edit(bytes);
    writeFile("lying.bmp", bytes);
    // The allowed area used below, 260 by 180 from (40, 20), reaches exactly to the right and
    // bottom edges of this 300 by 200 target.
    QImage target = blankTarget();
    drawOnto(target, "lying.bmp", 40, 20);
    // Whatever is drawn starts at the point: nothing above it or to its left.
    EXPECT_TRUE(untouchedOutside(target, QRect(40, 20, 260, 180))) << name;
  }
}

// The shipped pictures decode, at sizes that fit where the pages draw them.
TEST(ShippedPictures, DecodeAtTheirLayoutSizes) {
  const std::vector<std::pair<const char*, QSize>> pictures = {
      {"oemSmall.bmp", {160, 36}},  {"oemBig.bmp", {380, 72}},          {"cert.bmp", {64, 72}},
      {"oemDevice.bmp", {120, 160}}, {"oemDeviceIconHS.bmp", {24, 24}}, {"oemDeviceIconLS.bmp", {24, 24}},
  };
  // A picture that cannot be loaded comes back null, with size 0 by 0, and so fails the
  // comparison.
  for (const auto& [name, size] : pictures)
    EXPECT_EQ(loadBitmap(QString(CORVANE_SOURCE_DIR "/data/") + name).size(), size) << name;
}

}  // namespace
