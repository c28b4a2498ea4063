// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The maker's pictures: BMP files in the working folder, drawn at their own size.
#include <QImage>
#include <QString>

class QPainter;
class QWidget;

namespace corvane::ui {

// Reads a BMP file (path relative to the current folder) through Qt's image
// reader. A missing, short or malformed file gives a null image.
QImage loadBitmap(const QString& fileName);

// Draws the picture with its top-left corner at (x, y), at its own size;
// draws nothing when the file cannot be read. The file is read on every call.
void drawBitmap(const QString& fileName, QPainter& painter, int x, int y);

// Same, onto a widget; call it only from that widget's paintEvent.
void drawBitmap(const QString& fileName, QWidget* window, int x, int y);

}  // namespace corvane::ui
