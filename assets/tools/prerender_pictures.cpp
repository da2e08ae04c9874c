// SPDX-License-Identifier: MIT
// Renders, at build time, the pictures of the game window's first view with the program's
// own drawing code, at the device sizes of 1x and 2x screens, so that the window's first
// paint blits them instead of laying out script lettering; and the die icon at every side it
// is offered at, as raw pixels, so that the icon can be set before the window is first shown:
//   QT_QPA_PLATFORM=offscreen prerender_pictures <directory>
// It also writes <directory>/prerendered.qrc, the resource file that lists what it wrote.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include "assets/pictures.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    QTextStream(stderr) << "usage: prerender_pictures <directory>\n";
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral("."))) return 1;
  using quintaro::pictures::Picture;
  QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/quintaro/prerendered\">\n");
  auto write = [&out, &qrc](Picture picture, QSize logical, int ratio) {
    const QSize device = logical * ratio;
    const QImage image = quintaro::pictures::Render(picture, logical, ratio).toImage();
    const QString name = quintaro::pictures::PrerenderedName(picture, device);
    bool written = false;
    if (image.size() == device && !name.endsWith(QLatin1String(".argb32"))) {
      written = image.save(out.filePath(name), "PNG");
      qrc += QStringLiteral("    <file>%1</file>\n").arg(name);
    } else if (const QByteArray raw = quintaro::pictures::RawPixels(image);
               image.size() == device && !raw.isEmpty()) {
      QFile file(out.filePath(name));
      written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(raw) == raw.size() &&
                file.flush();
      // Stored as they are, so the program reads them in place.
      qrc += QStringLiteral("    <file compression-algorithm=\"none\">%1</file>\n").arg(name);
    }
    if (!written) QTextStream(stderr) << "prerender_pictures: cannot write " << name << "\n";
    return written;
  };
  for (const Picture picture : quintaro::pictures::FirstViewPictures())
    for (const int ratio : {1, 2})
      if (!write(picture, quintaro::pictures::NaturalSize(picture), ratio)) return 1;
  for (const int side : quintaro::pictures::kAppIconSides)
    if (!write({quintaro::pictures::Kind::DieIcon, 1}, {side, side}, 1)) return 1;
  qrc += QStringLiteral("  </qresource>\n</RCC>\n");
  QFile list(out.filePath(QStringLiteral("prerendered.qrc")));
  if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(qrc.toUtf8()) < 0 ||
      !list.flush()) {
    QTextStream(stderr) << "prerender_pictures: cannot write prerendered.qrc\n";
    return 1;
  }
  return 0;
}
