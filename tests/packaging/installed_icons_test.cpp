// SPDX-License-Identifier: MIT
// The theme icons as installed: every PNG is the die at its own size on a clear background, and
// the scalable SVG draws the same die, so the desktop shows one icon whichever file it picks.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <cmath>

namespace {

QString ThemeDir() { return qEnvironmentVariable("QUINTARO_HICOLOR_DIR"); }

QString AppId() { return qEnvironmentVariable("QUINTARO_APP_ID"); }

QString PngPath(int size) {
  return QStringLiteral("%1/%2x%2/apps/%3.png").arg(ThemeDir()).arg(size).arg(AppId());
}

QString SvgPath() { return QStringLiteral("%1/scalable/apps/%2.svg").arg(ThemeDir(), AppId()); }

QImage RenderSvg(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(SvgPath());
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, size, size));
  return image;
}

// Mean difference per channel, 0 to 255, over premultiplied pixels so that colour under a clear
// pixel does not count.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row);
      const QRgb q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / (4.0 * x.width() * x.height());
}

}  // namespace

class InstalledIconsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(!ThemeDir().isEmpty() && !AppId().isEmpty(),
             "QUINTARO_HICOLOR_DIR and QUINTARO_APP_ID name the installed theme and icon");
  }

  void svgIsScalable() {
    QSvgRenderer renderer(SvgPath());
    QVERIFY2(renderer.isValid(), qPrintable(SvgPath()));
    const QRectF box = renderer.viewBoxF();
    QVERIFY(!box.isEmpty());
    QCOMPARE(box.width(), box.height());
  }

  // The SVG is written from the same drawing as the PNGs. The small PNGs are laid out on their
  // own pixel grid, so only the largest one is the SVG's picture exactly; a generator that
  // dropped or misplaced a part of it (a gradient, a pip) shows against that one.
  void svgDrawsTheLargestPng() {
    constexpr int kLargest = 256;
    const QImage png(PngPath(kLargest));
    QCOMPARE(png.size(), QSize(kLargest, kLargest));
    const double difference = MeanDifference(png, RenderSvg(kLargest));
    QVERIFY2(difference < 1.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
  }

  void png_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128, 256}) QTest::addRow("%dx%d", size, size) << size;
  }

  void png() {
    QFETCH(int, size);
    QImage png(PngPath(size));
    QVERIFY2(!png.isNull(), qPrintable(PngPath(size)));
    QCOMPARE(png.size(), QSize(size, size));
    QVERIFY(png.hasAlphaChannel());

    // The die face fills the middle; the rounded corners let the panel show through.
    for (QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
      QCOMPARE(qAlpha(png.pixel(corner)), 0);
    QCOMPARE(qAlpha(png.pixel(size / 2, size / 2)), 255);

  }
};

QTEST_MAIN(InstalledIconsTest)
#include "installed_icons_test.moc"
