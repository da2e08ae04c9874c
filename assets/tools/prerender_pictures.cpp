// SPDX-License-Identifier: MIT
// Renders, at build time, the pictures of the game window's first view with the program's
// own drawing code, at the device sizes of 1x and 2x screens, so that the window's first
// paint blits them instead of laying out script lettering:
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
  QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/quintaro/prerendered\">\n");
  for (const quintaro::pictures::Picture picture : quintaro::pictures::FirstViewPictures()) {
    for (const int ratio : {1, 2}) {
      const QSize device = quintaro::pictures::NaturalSize(picture) * ratio;
      const QImage image = quintaro::pictures::Render(picture, quintaro::pictures::NaturalSize(picture), ratio).toImage();
      const QString name = quintaro::pictures::PrerenderedName(picture, device);
      if (image.size() != device || !image.save(out.filePath(name), "PNG")) {
        QTextStream(stderr) << "prerender_pictures: cannot write " << name << "\n";
        return 1;
      }
      qrc += QStringLiteral("    <file>%1</file>\n").arg(name);
    }
  }
  qrc += QStringLiteral("  </qresource>\n</RCC>\n");
  QFile list(out.filePath(QStringLiteral("prerendered.qrc")));
  if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(qrc.toUtf8()) < 0 ||
      !list.flush()) {
    QTextStream(stderr) << "prerender_pictures: cannot write prerendered.qrc\n";
    return 1;
  }
  return 0;
}
