// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the input as one of the maker's BMP pictures and draws it. Whatever it
// holds, a picture that loads is within the size limit and draws in place.
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>

#include "fuzz_file.h"
#include "ui/bitmap.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const QString path = QString::fromStdString(fuzz::inputPath("oemSmall.bmp"));
  fuzz::writeInput(path.toStdString(), data, size);
  const QImage image = ui::loadBitmap(path);
  if (!image.isNull())
    fuzz::require(qint64(image.width()) * image.height() <= 8 * 1024 * 1024,
                  "pictures are limited");
  QImage target(64, 64, QImage::Format_RGB32);
  target.fill(0);
  QPainter painter(&target);
  ui::drawBitmap(path, painter, 3, 5);
  return 0;
}
