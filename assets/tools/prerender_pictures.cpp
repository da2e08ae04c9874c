// SPDX-License-Identifier: MIT
// Renders, at build time, the pictures of the game window's first view with the program's
// own drawing code, at the device sizes of 1x and 2x screens, so that the window's first
// paint blits them instead of laying out script lettering; and the die icon at every side
// it is offered at, so that the icon can be set before the window is first shown:
//   QT_QPA_PLATFORM=offscreen prerender_pictures <directory>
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
  using quintaro::pictures::Picture;
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral("."))) return 1;
  auto write = [&out](Picture picture, QSize logical, int ratio) {
    const QSize device = logical * ratio;
    const QImage image = quintaro::pictures::Render(picture, logical, ratio).toImage();
    const QString name = quintaro::pictures::PrerenderedName(picture, device);
    if (image.size() == device) {
      if (!name.endsWith(QLatin1String(".argb32"))) {
        if (image.save(out.filePath(name), "PNG")) return true;
      } else if (const QByteArray raw = quintaro::pictures::RawPixels(image); !raw.isEmpty()) {
        QFile file(out.filePath(name));
        if (file.open(QIODevice::WriteOnly) && file.write(raw) == raw.size()) return true;
      }
    }
    QTextStream(stderr) << "prerender_pictures: cannot write " << name << "\n";
    return false;
  };
  for (const Picture picture : quintaro::pictures::FirstViewPictures())
    for (const int ratio : {1, 2})
      if (!write(picture, quintaro::pictures::NaturalSize(picture), ratio)) return 1;
  for (const int side : quintaro::pictures::kAppIconSides)
    if (!write({quintaro::pictures::Kind::DieIcon, 1}, {side, side}, 1)) return 1;
  return 0;
}
