// SPDX-License-Identifier: MIT
#include "assets/pictures.h"

#include <QFile>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <QSysInfo>
#include <QtEndian>
#include <QStringList>
#include <QStringLiteral>
#include <QTransform>
#include <cmath>

#include "assets/painting.h"

namespace quintaro::pictures {
namespace {

// Only the two lists limit the index; the other kinds pass with any index because their drawing
// ignores it. A kind outside the enum matches no case and ends at the final false.
bool IsValid(Picture picture) {
  switch (picture.kind) {
    case Kind::DieFace:
      return picture.index >= 1 && picture.index <= 6;
    case Kind::Spot:
      return picture.index >= 1 && picture.index <= 13;
    case Kind::Roll:
    case Kind::NewGame:
    case Kind::RightArrow:
    case Kind::DownArrow:
    case Kind::DieIcon:
      return true;
  }
  return false;
}

// Declared ahead for the icon engine, which calls it; the body sits in the second unnamed
// namespace further down.
QPixmap RenderDevice(Picture picture, QSize deviceSize, qreal devicePixelRatio);

// The ratio is part of the key because the cached pixmap carries it as a tag. Spot 1 at 50 x 50
// and ratio 2 gives "quintaro/1/1/100x100@2", which must not be handed to someone asking for 100 x
// 100 at ratio 1.
QString CacheKey(Picture picture, QSize deviceSize, qreal devicePixelRatio) {
  return QStringLiteral("quintaro/%1/%2/%3x%4@%5")
      .arg(static_cast<int>(picture.kind))
      .arg(picture.index)
      .arg(deviceSize.width())
      .arg(deviceSize.height())
      .arg(devicePixelRatio, 0, 'g', 6);
}

// Draws the icon afresh for whatever size is asked, so each size gets its own pixel-fitted
// drawing and nothing is rendered before a window actually wants the icon.
class DieIconEngine final : public QIconEngine {
 public:
  // Greying works on finished pixels, so only the disabled icon goes through a pixmap; the other
  // modes are drawn straight onto the painter and look alike.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    if (mode == QIcon::Disabled) {
      painter->drawPixmap(rect, pixmap(rect.size(), mode, QIcon::Off));
      return;
    }
    Paint(*painter, rect, {Kind::DieIcon, 1});
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // Qt 6.4 asks in device pixels, with the ratio to tag the result with; Qt 6.8 asks in
  // logical pixels, which the ratio turns into device ones.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    const QSize device = (QSizeF(size) * scale).toSize();
#else
    const QSize device = size;
#endif
    QPixmap picture = RenderDevice({Kind::DieIcon, 1}, device, scale);
    if (mode != QIcon::Disabled || picture.isNull()) return picture;
    // Unpremultiplied, so that grey and alpha can be changed independently. The edit works on a
    // detached copy and leaves the cached picture as it was; the grey result itself is not cached.
    QImage grey = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
      for (int x = 0; x < grey.width(); ++x) {
        // Lifts black to 96 and lowers white to 96 + 127 = 223, so contrast shrinks; an opaque
        // pixel's alpha drops from 255 to 127.
        const int g = 96 + qGray(line[x]) / 2;
        line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
      }
    }
    QPixmap disabled = QPixmap::fromImage(grey);
    disabled.setDevicePixelRatio(picture.devicePixelRatio());
    return disabled;
  }

  // The icon is square, so the shorter side decides: 24 x 16 gives 16 x 16.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = qMin(size.width(), size.height());
    return {side, side};
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int side : kAppIconSides) sizes.append({side, side});
    return sizes;
  }

  QString key() const override { return QStringLiteral("quintaro-die"); }
  // The engine holds no state, so a new one is a full copy.
  QIconEngine* clone() const override { return new DieIconEngine; }
};

}  // namespace

QSize NaturalSize(Picture picture) {
  switch (picture.kind) {
    case Kind::DieFace:
      return {100, 100};
    case Kind::Spot:
      return {50, 50};
    case Kind::Roll:
    case Kind::NewGame:
      return {197, 75};
    case Kind::RightArrow:
    case Kind::DownArrow:
      return {32, 32};
    case Kind::DieIcon:
      return {16, 16};
  }
  // A default QSize counts as empty, which makes Paint return without drawing.
  return {};
}

// Width and height scale separately, so the target may change the proportions: a die face in 50 x
// 25 is scaled by 0.5 and 0.25. The translation comes before the scale, or the target's offset
// would be scaled too.
void Paint(QPainter& painter, const QRectF& target, Picture picture) {
  const QSize natural = NaturalSize(picture);
  if (!IsValid(picture) || target.isEmpty() || natural.isEmpty()) return;

  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.translate(target.topLeft());
  painter.scale(target.width() / natural.width(), target.height() / natural.height());
  painter.setPen(Qt::NoPen);
  switch (picture.kind) {
    case Kind::DieFace:
      detail::PaintDieFace(painter, picture.index);
      break;
    case Kind::Spot:
      detail::PaintSpot(painter, picture.index);
      break;
    case Kind::Roll:
      detail::PaintRoll(painter);
      break;
    case Kind::NewGame:
      detail::PaintNewGame(painter);
      break;
    case Kind::RightArrow:
    case Kind::DownArrow:
      detail::PaintArrow(painter, picture.kind == Kind::DownArrow);
      break;
    case Kind::DieIcon:
      detail::PaintDieIcon(painter);
      break;
  }
  painter.restore();
}

namespace {

// Tries the cache, then the built-in resources, then draws. The arguments are checked here as well
// as in Render because the icon engine calls this directly; the negated comparison also rejects
// NaN.
QPixmap RenderDevice(Picture picture, QSize deviceSize, qreal devicePixelRatio) {
  if (deviceSize.isEmpty() || !(devicePixelRatio > 0.0) || !std::isfinite(devicePixelRatio)) return {};
  const QString key = CacheKey(picture, deviceSize, devicePixelRatio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;

  // The program carries the first view's pictures already drawn (not the tools that draw
  // them at build time); any other picture or size is drawn here.
  const QString name = PrerenderedName(picture, deviceSize);
  const QString prerendered = QStringLiteral(":/quintaro/prerendered/") + name;
  if (QFile::exists(prerendered)) {
    if (name.endsWith(QLatin1String(".argb32"))) {
      const QResource raw(prerendered);
      // The image only views the byte array, which lives until the end of this statement, after
      // fromImage has copied it.
      pixmap = QPixmap::fromImage(RawPicture(raw.uncompressedData(), deviceSize));
    } else {
      pixmap.load(prerendered, "PNG");
    }
    // A picture that failed to load has size 0 x 0, never the requested size, so it falls through
    // to being drawn.
    if (pixmap.size() == deviceSize) {
      pixmap.setDevicePixelRatio(devicePixelRatio);
      QPixmapCache::insert(key, pixmap);
      return pixmap;
    }
  }

  pixmap = QPixmap(deviceSize);
  // A new pixmap's contents are undefined, and Paint leaves them untouched for an invalid index.
  pixmap.fill(Qt::transparent);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  {
    QPainter painter(&pixmap);
    // With the ratio already set, the painter works in logical units. A spot 50 wide at 1.25 takes
    // 62.5, rounded to 63 device pixels; 63 / 1.25 = 50.4 units then cover all of them.
    Paint(painter, QRectF(QPointF(0, 0), QSizeF(deviceSize) / devicePixelRatio), picture);
  }
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace

QPixmap Render(Picture picture, QSize logicalSize, qreal devicePixelRatio) {
  if (logicalSize.isEmpty() || !(devicePixelRatio > 0.0) || !std::isfinite(devicePixelRatio)) {
    return {};
  }
  // Whole device pixels: at 1.25 or 1.5 the pixmap covers exactly the pixels the control
  // takes on screen, and the drawing is stretched over them rather than blitted blurred.
  return RenderDevice(picture,
                      {qMax(1, qRound(logicalSize.width() * devicePixelRatio)),
                       qMax(1, qRound(logicalSize.height() * devicePixelRatio))},
                      devicePixelRatio);
}

// The QIcon takes ownership of the engine.
QIcon AppIcon() { return QIcon(new DieIconEngine); }

// The index matters even for the roll and new-game pictures: it is part of the resource name, so
// another index would miss the prerendered file.
std::array<Picture, 3> FirstViewPictures() {
  return {ImageList2(1), Picture{Kind::Roll, 1}, Picture{Kind::NewGame, 1}};
}

// Spot 1 is "1-1-50x50.argb32" at its natural size and "1-1-100x100.png" at double. The kind's
// numeric value is in the name, so reordering the enum renames the resources.
QString PrerenderedName(Picture picture, QSize deviceSize) {
  return QStringLiteral("%1-%2-%3x%4.%5")
      .arg(static_cast<int>(picture.kind))
      .arg(picture.index)
      .arg(deviceSize.width())
      .arg(deviceSize.height())
      .arg(picture.kind == Kind::DieIcon || deviceSize == NaturalSize(picture) ? QLatin1String("argb32")
                                                                               : QLatin1String("png"));
}

// The caller must keep the bytes alive while it uses the image. The length must match exactly: 32
// x 32 needs 4096 bytes.
QImage RawPicture(const QByteArray& pixels, QSize deviceSize) {
  if (QSysInfo::ByteOrder != QSysInfo::LittleEndian || deviceSize.isEmpty() ||
      pixels.size() != qsizetype(deviceSize.width()) * deviceSize.height() * 4)
    return {};
  // A view of the bytes; QPixmap::fromImage makes the one copy.
  return QImage(reinterpret_cast<const uchar*>(pixels.constData()), deviceSize.width(),
                deviceSize.height(), deviceSize.width() * 4, QImage::Format_ARGB32_Premultiplied);
}

// Each pixel is written in little-endian order whatever the machine, blue byte first and alpha
// last. The loops fill the whole buffer, so it can start uninitialized.
QByteArray RawPixels(const QImage& image) {
  const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QByteArray out(qsizetype(premultiplied.width()) * premultiplied.height() * 4, Qt::Uninitialized);
  auto* to = reinterpret_cast<uchar*>(out.data());
  for (int y = 0; y < premultiplied.height(); ++y) {
    const auto* line = reinterpret_cast<const quint32*>(premultiplied.constScanLine(y));
    for (int x = 0; x < premultiplied.width(); ++x, to += 4) qToLittleEndian(line[x], to);
  }
  return out;
}

// The static runs the loader once, and a failure is kept as an empty name without another try.
// Qt's font database needs the application object, so the first call must come after it exists.
QString ScriptFontFamily() {
  static const QString family = [] {
    QFile file(QStringLiteral(":/quintaro/fonts/script.otf"));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
  }();
  return family;
}

}  // namespace quintaro::pictures
