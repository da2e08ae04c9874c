// SPDX-License-Identifier: MIT
// Build-time tool: draws the program's die icon into the files of an icon theme, so the icon
// the desktop shows is the same picture as the window icon, at every size.
//
//   quintaro_render_icons <theme-dir> <icon-name> <size>...
//
// writes <theme-dir>/<N>x<N>/apps/<icon-name>.png for each size and
// <theme-dir>/scalable/apps/<icon-name>.svg.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cstdio>

#include "assets/pictures.h"

namespace {

using quintaro::pictures::Kind;
using quintaro::pictures::Picture;

constexpr Picture kIcon{Kind::DieIcon, 1};
// The SVG's own coordinate space; large enough that the generator's rounding of coordinates
// stays far below a pixel at any size the desktop asks for.
constexpr int kSvgSize = 256;

bool Fail(const QString& message) {
  std::fprintf(stderr, "quintaro_render_icons: %s\n", qPrintable(message));
  return false;
}

bool WriteFile(const QString& path, const QByteArray& data) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return Fail("cannot create the folder of " + path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    return Fail("cannot write " + path);
  return true;
}

bool WritePng(const QString& path, int size) {
  // Fill first: a fresh QImage holds whatever was in memory, and the corners must stay clear.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    quintaro::pictures::Paint(painter, QRectF(0, 0, size, size), kIcon);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return Fail("cannot encode " + path);
  return WriteFile(path, png);
}

bool WriteSvg(const QString& path, const QString& name) {
  QByteArray svg;
  QBuffer buffer(&svg);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(QSize(kSvgSize, kSvgSize));
  generator.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
  generator.setTitle(name);
  {
    QPainter painter(&generator);
    painter.setRenderHint(QPainter::Antialiasing);
    quintaro::pictures::Paint(painter, QRectF(0, 0, kSvgSize, kSvgSize), kIcon);
  }
  // The generator gives the outer size in millimetres at its resolution; an icon is sized in
  // pixels, and some icon loaders read these attributes before the view box.
  const QByteArray mmSize = QStringLiteral("width=\"%1mm\" height=\"%1mm\"")
                                .arg(QString::number(kSvgSize * 25.4 / generator.resolution()))
                                .toUtf8();
  const QByteArray pxSize = QStringLiteral("width=\"%1\" height=\"%1\"").arg(kSvgSize).toUtf8();
  svg.replace(mmSize, pxSize);
  return WriteFile(path, svg);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Runs on build machines without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: quintaro_render_icons <theme-dir> <icon-name> <size>...\n");
    return 2;
  }
  const QString themeDir = args[1];
  const QString name = args[2];

  for (qsizetype i = 3; i < args.size(); ++i) {
    bool ok = false;
    const int size = args[i].toInt(&ok);
    if (!ok || size <= 0) {
      Fail("not a size: " + args[i]);
      return 2;
    }
    const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(themeDir).arg(size).arg(name);
    if (!WritePng(path, size)) return 1;
  }
  if (!WriteSvg(QStringLiteral("%1/scalable/apps/%2.svg").arg(themeDir, name), name)) return 1;
  return 0;
}
