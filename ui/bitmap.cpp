// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/bitmap.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <cstdlib>

#include "platform/byte_reader.h"

namespace corvane::ui {

namespace {

// BMP header layout: the 14-byte file header, then the information header.
constexpr qint64 headersSize = 14 + 40;
constexpr std::size_t pixelOffsetAt = 10;   // le32, start of the pixel data
constexpr std::uint32_t coreHeaderSize = 12;  // old header with 16-bit sizes, no compression
constexpr std::uint32_t compressionRle8 = 1;
constexpr std::uint32_t compressionRle4 = 2;

// The largest picture we decode; a logo is far smaller.
constexpr qint64 maxPixels = 8 * 1024 * 1024;

// Colour of an index the file's colour table does not hold.
constexpr QRgb missingColour = 0xFF000000;

// False when the file ends before the rows its header announces; Qt would
// decode such a file and leave the missing rows uninitialised.
bool holdsAllRows(QFile& file) {
  const QByteArray head = file.read(headersSize);
  ByteReader reader(reinterpret_cast<const std::uint8_t*>(head.constData()),
                    static_cast<std::size_t>(head.size()));
  reader.seek(pixelOffsetAt);
  const std::uint64_t pixelOffset = reader.le32();
  const std::uint32_t infoSize = reader.le32();
  std::int64_t width = 0, height = 0;
  std::uint32_t bitCount = 0, compression = 0;
  if (infoSize == coreHeaderSize) {
    width = reader.le16();
    height = reader.le16();
    reader.le16();  // planes
    bitCount = reader.le16();
  } else {
    width = reader.le32s();
    height = reader.le32s();
    reader.le16();  // planes
    bitCount = reader.le16();
    compression = reader.le32();
  }
  if (!reader.ok() || width <= 0 || height == 0) return false;
  const auto fileSize = static_cast<std::uint64_t>(file.size());
  // Run-length data has no fixed size; the decoder stops at its end.
  if (compression == compressionRle8 || compression == compressionRle4) return fileSize > pixelOffset;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  return pixelOffset + rowBytes * static_cast<std::uint64_t>(std::llabs(height)) <= fileSize;
}

// The pixel data may name colours past the file's table (Qt does not check),
// and Qt reads past the table when it draws them: give every index a colour.
void coverEveryIndex(QImage& image) {
  if (image.colorCount() == 0) return;  // not a paletted image
  const int indexes = 1 << image.depth();
  if (image.colorCount() >= indexes) return;
  QList<QRgb> table = image.colorTable();
  table.resize(indexes, missingColour);
  image.setColorTable(table);
}

}  // namespace

QImage loadBitmap(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly) || !holdsAllRows(file) || !file.seek(0)) return {};
  QImageReader reader(&file, "bmp");
  // Only the BMP decoder sees the bytes, whatever the file starts with.
  reader.setAutoDetectImageFormat(false);
  const QSize size = reader.size();
  if (size.isEmpty() || qint64(size.width()) * size.height() > maxPixels) return {};
  // Qt decodes into an image of the right size and format in place; starting
  // blank means pixels that run-length data skips are never leftover memory.
  QImage image(size, reader.imageFormat());
  if (image.isNull()) return {};
  image.fill(0);
  if (!reader.read(&image)) return {};
  coverEveryIndex(image);
  return image;
}

void drawBitmap(const QString& fileName, QPainter& painter, int x, int y) {
  const QImage image = loadBitmap(fileName);
  if (image.isNull()) return;
  painter.drawImage(QPoint(x, y), image);
}

void drawBitmap(const QString& fileName, QWidget* window, int x, int y) {
  if (window == nullptr) return;
  QPainter painter(window);
  drawBitmap(fileName, painter, x, y);
}

}  // namespace corvane::ui
