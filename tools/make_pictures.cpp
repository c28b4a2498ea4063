// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's pictures: the maker's BMP files in data/ and the
// application icon (SVG and PNG sizes) in data/icons/. Every picture is
// painted at several times its size and scaled down, for smooth edges.
//
//   tools/make_pictures.sh            writes into data/
//   make_pictures OUTDIR [PREVIEWDIR]  PREVIEWDIR gets enlarged PNG copies
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The palette: deep teal and navy, white, one amber accent.
const QColor navy(0x0A, 0x2E, 0x3C);
const QColor deep(0x0B, 0x4A, 0x5E);
const QColor teal(0x0F, 0x72, 0x85);
const QColor aqua(0x7F, 0xD0, 0xDA);
const QColor steel(0x8A, 0xA1, 0xA9);
const QColor ink(0x17, 0x32, 0x3D);
const QColor amber(0xF5, 0xA5, 0x24);
const QColor white(0xFF, 0xFF, 0xFF);

constexpr int superSample = 4;

// One filled or stroked shape; a drawing is a list of them, so the icon can
// be painted and written as SVG from the same geometry.
struct Shape {
  QPainterPath path;
  QColor colour;
  qreal stroke = 0;  // 0: filled; else a line of this width with round ends
};
using Drawing = std::vector<Shape>;

void paintDrawing(QPainter& p, const Drawing& drawing) {
  for (const Shape& s : drawing) {
    if (s.stroke > 0) {
      p.setPen(QPen(s.colour, s.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(s.colour);
    }
    p.drawPath(s.path);
  }
}

Drawing transformed(const Drawing& drawing, const QTransform& t, qreal strokeScale) {
  Drawing out;
  for (const Shape& s : drawing) out.push_back({t.map(s.path), s.colour, s.stroke * strokeScale});
  return out;
}

// A sine wave of `halfWaves` half periods from (x0, y), each `length` long,
// first rising (towards smaller y). Each quarter period is one cubic curve.
QPainterPath wave(qreal x0, qreal y, qreal length, qreal amplitude, int halfWaves) {
  // Controls of the cubic closest to sin(t) on [0, pi/2], in radians.
  constexpr qreal c1 = 0.5126, c2 = 1.0026, quarter = M_PI / 2;
  const qreal sx = length / M_PI;
  QPainterPath path(QPointF(x0, y));
  for (int q = 0; q < halfWaves * 2; ++q) {
    const qreal a = x0 + q * quarter * sx;
    const qreal sign = ((q / 2) % 2 == 0) ? -1 : 1;
    if (q % 2 == 0)  // from the axis up to the crest
      path.cubicTo(a + c1 * sx, y + sign * amplitude * c1, a + c2 * sx, y + sign * amplitude,
                   a + quarter * sx, y + sign * amplitude);
    else  // from the crest back down to the axis
      path.cubicTo(a + (quarter - c2) * sx, y + sign * amplitude, a + (quarter - c1) * sx,
                   y + sign * amplitude * c1, a + quarter * sx, y);
  }
  return path;
}

// The brand mark in a 100-unit box: an open ring, the "C", with the amber
// carrier wave leaving through its opening.
Drawing brandMark(const QColor& ring, const QColor& signal) {
  QPainterPath arc;
  const QRectF circle(17, 17, 66, 66);
  arc.arcMoveTo(circle, 42);
  arc.arcTo(circle, 42, 276);
  return {{arc, ring, 13}, {wave(35, 50, 27, 10, 2), signal, 10}};
}

Drawing brandMarkAt(const QColor& ring, const QColor& signal, qreal x, qreal y, qreal size) {
  QTransform t;
  t.translate(x, y);
  t.scale(size / 100.0, size / 100.0);
  return transformed(brandMark(ring, signal), t, size / 100.0);
}

QPainterPath roundedRect(const QRectF& r, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

// Text as outlines, its baseline starting at the origin.
QPainterPath textPath(const QString& text, qreal pixelSize, bool bold, qreal tracking = 0) {
  QFont font("DejaVu Sans");
  font.setPixelSize(100);  // scaled below: outlines at a large size keep their shape
  font.setBold(bold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, tracking * 100 / pixelSize);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  QPainterPath path;
  path.addText(0, 0, font, text);
  QTransform t;
  t.scale(pixelSize / 100.0, pixelSize / 100.0);
  return t.map(path);
}

// Places a text outline: left edge at x (or centred on x), baseline at y.
QPainterPath placed(QPainterPath text, qreal x, qreal y, bool centred = false) {
  const QRectF box = text.boundingRect();
  const qreal left = centred ? x - box.width() / 2 : x;
  return QTransform::fromTranslate(left - box.left(), y).map(text);
}

QImage render(QSize size, const std::function<void(QPainter&)>& draw, bool alpha = false,
              int factor = superSample) {
  QImage big(size * factor, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::transparent);
  {
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(factor, factor);
    draw(p);
  }
  QImage small = big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return alpha ? small.convertToFormat(QImage::Format_ARGB32)
               : small.convertToFormat(QImage::Format_RGB32);
}

// ---- the maker's logos ------------------------------------------------------

QLinearGradient bannerGradient(const QRectF& r) {
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, navy);
  g.setColorAt(1, deep);
  return g;
}

// Faint carrier waves across a banner, fading in from `fadeFrom` to the right.
void backgroundWaves(QPainter& p, const QRectF& r, qreal fadeFrom, qreal amplitude, qreal length) {
  for (int i = 0; i < 3; ++i) {
    QLinearGradient fade(fadeFrom, 0, r.right(), 0);
    QColor line = aqua;
    line.setAlphaF(0);
    fade.setColorAt(0, line);
    line.setAlphaF(0.16 - i * 0.04);
    fade.setColorAt(0.6, line);
    fade.setColorAt(1, line);
    p.setPen(QPen(QBrush(fade), 1.2));
    p.setBrush(Qt::NoBrush);
    const qreal y = r.center().y() + (i - 1) * amplitude * 1.3;
    const int halves = int(r.width() / length) + 2;
    p.drawPath(wave(r.left() - length * i * 0.4, y, length, amplitude, halves));
  }
}

QImage smallLogo() {
  const QSize size(160, 36);
  return render(size, [&](QPainter& p) {
    const QRectF r(QPointF(0, 0), size);
    p.fillRect(r, bannerGradient(r));
    paintDrawing(p, brandMarkAt(white, amber, 5, 4, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawPath(placed(textPath("Corvane", 17, true, 0.2), 38, 20));
    p.setBrush(aqua);
    p.drawPath(placed(textPath("POWERLINE UTILITY", 6.6, true, 0.9), 38.5, 30));
  });
}

QImage bigLogo() {
  const QSize size(380, 72);
  return render(size, [&](QPainter& p) {
    const QRectF r(QPointF(0, 0), size);
    p.fillRect(r, bannerGradient(r));
    backgroundWaves(p, r, 190, 11, 34);
    paintDrawing(p, brandMarkAt(white, amber, 12, 8, 56));
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawPath(placed(textPath("Corvane", 34, true, 0.4), 78, 40));
    p.setBrush(amber);
    p.drawRect(QRectF(79, 49, 18, 2.5));
    p.setBrush(aqua);
    p.drawPath(placed(textPath("Powerline Network Utility", 11.5, false, 0.5), 104, 54));
  });
}

// A generic certification seal: a check mark in a ring over a ribbon.
QImage certificationBadge() {
  const QSize size(64, 72);
  return render(size, [&](QPainter& p) {
    p.fillRect(QRectF(QPointF(0, 0), size), white);
    const QPointF centre(32, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawEllipse(centre, 23, 23);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white, 1.1));
    p.drawEllipse(centre, 19.5, 19.5);
    QPainterPath check(QPointF(22, 28.5));
    check.lineTo(29.5, 35.5);
    check.lineTo(42.5, 20.5);
    p.setPen(QPen(white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(check);
    // Ribbon with swallow-tail ends.
    QPainterPath ribbon;
    ribbon.moveTo(1, 46);
    ribbon.lineTo(63, 46);
    ribbon.lineTo(59.5, 52.5);
    ribbon.lineTo(63, 59);
    ribbon.lineTo(1, 59);
    ribbon.lineTo(4.5, 52.5);
    ribbon.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawPath(ribbon);
    p.setBrush(white);
    p.drawPath(placed(textPath("POWERLINE", 7.2, true, 0.3), 32, 55.7, true));
    p.setBrush(amber);
    p.drawPath(placed(textPath("CERTIFIED", 7.6, true, 0.45), 32, 69.3, true));
  });
}

// ---- the devices ------------------------------------------------------------

// Soft shadow: an elliptic gradient fading to nothing.
void shadow(QPainter& p, const QPointF& centre, qreal rx, qreal ry) {
  QRadialGradient g(0, 0, 1);
  g.setColorAt(0, QColor(0, 0, 0, 70));
  g.setColorAt(1, QColor(0, 0, 0, 0));
  p.save();
  p.translate(centre);
  p.scale(rx, ry);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QPointF(0, 0), 1, 1);
  p.restore();
}

void led(QPainter& p, const QPointF& at, const QColor& colour, qreal radius) {
  QColor glow = colour;
  glow.setAlpha(60);
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(at, radius * 2, radius * 2);
  p.setBrush(colour);
  p.drawEllipse(at, radius, radius);
}

// An Ethernet jack seen from the front, in a `w` by `h` box at (x, y).
void ethernetJack(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& colour) {
  QPainterPath jack;
  const qreal tab = w * 0.36;
  jack.moveTo(x, y);
  jack.lineTo(x + w, y);
  jack.lineTo(x + w, y + h * 0.72);
  jack.lineTo(x + w / 2 + tab / 2, y + h * 0.72);
  jack.lineTo(x + w / 2 + tab / 2, y + h);
  jack.lineTo(x + w / 2 - tab / 2, y + h);
  jack.lineTo(x + w / 2 - tab / 2, y + h * 0.72);
  jack.lineTo(x, y + h * 0.72);
  jack.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(jack);
}

// The wall-plug adapter of the HomePlug AV family, plugged into an outlet.
QImage avAdapterPicture() {
  const QSize size(120, 160);
  return render(size, [&](QPainter& p) {
    const QRectF r(QPointF(0, 0), size);
    QLinearGradient bg(0, 0, 0, 160);
    bg.setColorAt(0, QColor(0xF6, 0xF9, 0xFA));
    bg.setColorAt(1, QColor(0xE1, 0xEA, 0xED));
    p.fillRect(r, bg);
    p.setPen(QPen(QColor(0xC6, 0xD3, 0xD8), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));

    // Wall outlet plate behind the adapter.
    p.setPen(QPen(QColor(0xB4, 0xC3, 0xC9), 1));
    p.setBrush(QColor(0xE9, 0xEF, 0xF1));
    p.drawRoundedRect(QRectF(14.5, 36.5, 91, 91), 9, 9);
    shadow(p, QPointF(62, 84), 40, 62);

    // Adapter body with a darker right side for depth.
    const QRectF body(28, 12, 62, 132);
    const QPainterPath bodyPath = roundedRect(body, 15);
    QLinearGradient face(body.topLeft(), body.topRight());
    face.setColorAt(0, white);
    face.setColorAt(0.75, QColor(0xF1, 0xF5, 0xF6));
    face.setColorAt(1, QColor(0xD5, 0xDF, 0xE3));
    p.setPen(QPen(QColor(0xA9, 0xBA, 0xC1), 1));
    p.setBrush(face);
    p.drawPath(bodyPath);

    // Teal front panel carrying the mark.
    const QRectF panel(35, 20, 48, 50);
    p.setPen(Qt::NoPen);
    QLinearGradient panelFill(panel.topLeft(), panel.bottomLeft());
    panelFill.setColorAt(0, teal);
    panelFill.setColorAt(1, deep);
    p.setBrush(panelFill);
    p.drawRoundedRect(panel, 9, 9);
    paintDrawing(p, brandMarkAt(white, amber, 43, 24, 32));
    p.setPen(Qt::NoPen);
    p.setBrush(white);
    p.drawPath(placed(textPath("AV", 8.5, true, 0.6), 59, 66, true));

    // Status lights: power, powerline, Ethernet.
    const qreal ledY = 82;
    led(p, QPointF(47, ledY), QColor(0x3D, 0xC4, 0x6A), 2.3);
    led(p, QPointF(59, ledY), QColor(0x3D, 0xC4, 0x6A), 2.3);
    led(p, QPointF(71, ledY), amber, 2.3);
    p.setPen(QPen(steel, 1.1, Qt::SolidLine, Qt::RoundCap));
    for (qreal x : {47.0, 59.0, 71.0}) p.drawLine(QPointF(x - 2.5, ledY + 7), QPointF(x + 2.5, ledY + 7));

    // Maker lettering and the Ethernet jack near the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(steel);
    p.drawPath(placed(textPath("CORVANE", 6, true, 0.8), 59, 104, true));
    p.setBrush(QColor(0xC9, 0xD5, 0xDA));
    p.drawRoundedRect(QRectF(46, 113, 26, 22), 3, 3);
    ethernetJack(p, 50, 117, 18, 14, ink);
  });
}

// A 24-pixel adapter icon for the device lists; drawn on white, since the
// lists take these pictures without a mask.
struct IconStyle {
  QColor body, outline, panel, signal, light;
};

void adapterIcon(QPainter& p, const IconStyle& s) {
  p.setPen(QPen(s.outline, 1));
  p.setBrush(s.body);
  p.drawRoundedRect(QRectF(5.5, 1.5, 13, 21), 3.5, 3.5);
  p.setPen(Qt::NoPen);
  p.setBrush(s.panel);
  p.drawRoundedRect(QRectF(8, 4, 8, 8), 1.5, 1.5);
  p.setPen(QPen(s.signal, 1.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave(9.2, 8, 2.8, 1.6, 2));
  p.setPen(Qt::NoPen);
  p.setBrush(s.light);
  p.drawEllipse(QPointF(12, 14.5), 1.2, 1.2);
  ethernetJack(p, 10, 17, 4, 3, s.outline);
}

// HomePlug 1.0: a plain grey adapter.
const IconStyle plainStyle{QColor(0xF4, 0xF7, 0xF8), QColor(0x6F, 0x87, 0x90), steel, white,
                           QColor(0x3D, 0xC4, 0x6A)};
// Turbo: the adapter in teal with the amber carrier.
const IconStyle turboStyle{teal, navy, navy, amber, amber};
// HomePlug AV: white adapter with the teal panel, as in the large picture.
const IconStyle avStyle{white, QColor(0x5E, 0x7A, 0x84), teal, amber, QColor(0x3D, 0xC4, 0x6A)};

QImage deviceIcon(const IconStyle& style, int size, bool alpha) {
  return render(
      QSize(size, size),
      [&](QPainter& p) {
        if (!alpha) p.fillRect(QRectF(0, 0, size, size), white);
        p.scale(size / 24.0, size / 24.0);
        adapterIcon(p, style);
      },
      alpha, size <= 24 ? 8 : superSample);
}

// ---- the application icon ---------------------------------------------------

// In a 256-unit box: a rounded teal tile with the mark.
Drawing appIcon() {
  Drawing d;
  d.push_back({roundedRect(QRectF(16, 16, 224, 224), 52), deep});
  for (Shape s : brandMarkAt(white, amber, 38, 38, 180)) d.push_back(s);
  return d;
}

QString svgNumber(qreal v) { return QString::number(std::round(v * 100) / 100, 'g', 8); }

// The path as SVG path data; Qt paths are moves, lines and cubic curves.
QString svgPathData(const QPainterPath& path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      d += "M" + svgNumber(e.x) + " " + svgNumber(e.y);
    } else if (e.isLineTo()) {
      d += "L" + svgNumber(e.x) + " " + svgNumber(e.y);
    } else if (e.isCurveTo()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
      d += "C" + svgNumber(e.x) + " " + svgNumber(e.y) + " " + svgNumber(c2.x) + " " +
           svgNumber(c2.y) + " " + svgNumber(end.x) + " " + svgNumber(end.y);
      i += 2;
    }
  }
  return d;
}

QString toSvg(const Drawing& drawing, int box) {
  QString out;
  QTextStream s(&out);
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << box << "\" height=\"" << box
    << "\" viewBox=\"0 0 " << box << " " << box << "\">\n";
  s << "  <title>Corvane Utility</title>\n";
  for (const Shape& shape : drawing) {
    s << "  <path d=\"" << svgPathData(shape.path) << "\" ";
    if (shape.stroke > 0)
      s << "fill=\"none\" stroke=\"" << shape.colour.name() << "\" stroke-width=\""
        << svgNumber(shape.stroke) << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    else
      s << "fill=\"" << shape.colour.name() << "\"";
    s << "/>\n";
  }
  s << "</svg>\n";
  return out;
}

QImage appIconImage(int size) {
  return render(
      QSize(size, size),
      [&](QPainter& p) {
        p.scale(size / 256.0, size / 256.0);
        paintDrawing(p, appIcon());
      },
      true, size <= 32 ? 16 : superSample);
}

// ---- output -----------------------------------------------------------------

bool save(const QImage& image, const QString& path) {
  if (!image.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s  %dx%d\n", qPrintable(path), image.width(), image.height());
  return true;
}

// An enlarged copy on a window-grey background, for looking at the result.
void preview(const QImage& image, const QString& dir, const QString& name) {
  if (dir.isEmpty()) return;
  const int zoom = image.width() <= 32 ? 8 : (image.width() <= 130 ? 4 : 2);
  QImage sheet(image.size() * zoom + QSize(40, 40), QImage::Format_RGB32);
  sheet.fill(QColor(0xEF, 0xEF, 0xEF));
  QPainter p(&sheet);
  p.drawImage(QRect(QPoint(20, 20), image.size() * zoom), image);
  sheet.save(dir + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_pictures OUTDIR [PREVIEWDIR]\n");
    return 2;
  }
  for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    QFontDatabase::addApplicationFont(QString("/usr/share/fonts/truetype/dejavu/") + face);
  const QString out = argv[1];
  const QString previews = argc > 2 ? argv[2] : QString();
  QDir().mkpath(out + "/icons/hicolor/scalable/apps");

  struct Picture {
    const char* file;
    QImage image;
  };
  const std::vector<Picture> bitmaps = {
      {"oemSmall.bmp", smallLogo()},
      {"oemBig.bmp", bigLogo()},
      {"cert.bmp", certificationBadge()},
      {"oemDevice.bmp", avAdapterPicture()},
      {"oemDeviceIconLS.bmp", deviceIcon(plainStyle, 24, false)},
      {"oemDeviceIconHS.bmp", deviceIcon(turboStyle, 24, false)},
  };
  bool ok = true;
  for (const Picture& b : bitmaps) {
    ok = save(b.image, out + "/" + b.file) && ok;
    preview(b.image, previews, QString(b.file).chopped(4));
  }
  // The local device list's icon, with transparency.
  for (int size : {24, 48}) {
    const QImage icon = deviceIcon(avStyle, size, true);
    ok = save(icon, out + QString("/icons/device-%1.png").arg(size)) && ok;
    preview(icon, previews, QString("device-%1").arg(size));
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString dir = out + QString("/icons/hicolor/%1x%1/apps").arg(size);
    QDir().mkpath(dir);
    const QImage icon = appIconImage(size);
    ok = save(icon, dir + "/corvane.png") && ok;
    preview(icon, previews, QString("app-%1").arg(size));
  }
  QFile svg(out + "/icons/hicolor/scalable/apps/corvane.svg");
  if (svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    svg.write(toSvg(appIcon(), 256).toUtf8());
    std::printf("%s\n", qPrintable(svg.fileName()));
  } else {
    ok = false;
  }
  return ok ? 0 : 1;
}
