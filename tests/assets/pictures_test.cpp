// SPDX-License-Identifier: MIT
// The picture catalogue, checked the way a player would notice its faults: a picture that
// is missing, blurred, mis-sized for the screen, showing the wrong number or pips, or with
// its parts where the window's other controls would cover them.
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QResource>
#include <QtTest>
#include <cmath>
#include <vector>

#include "assets/pictures.h"

using quintaro::pictures::ImageList1;
using quintaro::pictures::ImageList2;
using quintaro::pictures::Kind;
using quintaro::pictures::Picture;
namespace pictures = quintaro::pictures;

Q_DECLARE_METATYPE(Picture)

namespace {

const QRgb kGreen = qRgb(0, 128, 0);

QImage Image(Picture picture, QSize size, qreal ratio = 1.0) {
  return pictures::Render(picture, size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Natural(Picture picture, qreal ratio = 1.0) { return Image(picture, pictures::NaturalSize(picture), ratio); }

bool IsWhite(QRgb c) { return qAlpha(c) == 255 && qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }
bool IsRed(QRgb c) { return qAlpha(c) == 255 && qRed(c) > 150 && qGreen(c) < 50 && qBlue(c) < 50; }

struct Blob {
  int pixels = 0;
  QPointF centre;
};

// Connected groups of pixels that pass `dark`, as the eye would count pips.
template <typename Pred>
std::vector<Blob> Blobs(const QImage& image, Pred dark) {
  std::vector<Blob> blobs;
  std::vector<char> seen(static_cast<size_t>(image.width() * image.height()), 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (seen[y * image.width() + x] || !dark(image.pixel(x, y))) continue;
      Blob blob;
      QPointF sum;
      std::vector<QPoint> stack{{x, y}};
      seen[y * image.width() + x] = 1;
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++blob.pixels;
        sum += p;
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
          const QPoint n = p + d;
          if (!image.rect().contains(n) || seen[n.y() * image.width() + n.x()] || !dark(image.pixel(n))) continue;
          seen[n.y() * image.width() + n.x()] = 1;
          stack.push_back(n);
        }
      }
      blob.centre = sum / blob.pixels;
      blobs.push_back(blob);
    }
  }
  return blobs;
}

// Which of the four quadrants each blob lies in, as "TL", "TR", "BL", "BR" or "C" for the
// middle, sorted, so a face's pip layout reads as a short string.
QString Layout(const std::vector<Blob>& blobs, QSizeF size) {
  QStringList places;
  for (const Blob& b : blobs) {
    const qreal fx = b.centre.x() / size.width();
    const qreal fy = b.centre.y() / size.height();
    auto third = [](qreal f) { return f < 0.4 ? 0 : f > 0.6 ? 2 : 1; };
    static const char* names[3][3] = {{"TL", "T", "TR"}, {"L", "C", "R"}, {"BL", "B", "BR"}};
    places << QString::fromLatin1(names[third(fy)][third(fx)]);
  }
  places.sort();
  return places.join(QLatin1Char(' '));
}

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void rendersAtEveryRatio_data();
  void rendersAtEveryRatio();
  void outOfRangeDrawsNothing();
  void emptySpotIsSunkenAndCrisp_data();
  void emptySpotIsSunkenAndCrisp();
  void chipShowsItsValue_data();
  void chipShowsItsValue();
  void dieFaceHasItsPips_data();
  void dieFaceHasItsPips();
  void dieIconReadsAsADieAtEverySize_data();
  void dieIconReadsAsADieAtEverySize();
  void rollPictureKeepsTheDieOnTheRight();
  void newGameLettering();
  void arrowsPoint();
  void scriptFontIsBuiltIn();
  void paintStaysInsideTarget();
  void renderIsCached();
  void builtInPicturesAreAsDrawn_data();
  void builtInPicturesAreAsDrawn();
};

void PicturesTest::rendersAtEveryRatio_data() {
  QTest::addColumn<Picture>("picture");
  QTest::addColumn<qreal>("ratio");
  std::vector<std::pair<QString, Picture>> all;
  for (int i = 1; i <= 6; ++i) all.push_back({QStringLiteral("face %1").arg(i), ImageList1(i)});
  for (int i = 1; i <= 13; ++i) all.push_back({QStringLiteral("spot %1").arg(i), ImageList2(i)});
  all.push_back({QStringLiteral("roll"), {Kind::Roll, 1}});
  all.push_back({QStringLiteral("new game"), {Kind::NewGame, 1}});
  all.push_back({QStringLiteral("right arrow"), {Kind::RightArrow, 1}});
  all.push_back({QStringLiteral("down arrow"), {Kind::DownArrow, 1}});
  all.push_back({QStringLiteral("icon"), {Kind::DieIcon, 1}});
  for (const auto& [name, picture] : all) {
    for (qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 @%2").arg(name).arg(ratio))) << picture << ratio;
    }
  }
}

// Every picture exists at every ratio, covers whole device pixels and is tagged with the
// ratio, so Qt shows it at its logical size without scaling it.
void PicturesTest::rendersAtEveryRatio() {
  QFETCH(Picture, picture);
  QFETCH(qreal, ratio);
  const QSize natural = pictures::NaturalSize(picture);
  const QPixmap pixmap = pictures::Render(picture, natural, ratio);
  QVERIFY(!pixmap.isNull());
  QCOMPARE(pixmap.devicePixelRatio(), ratio);
  QCOMPARE(pixmap.size(), QSize(qRound(natural.width() * ratio), qRound(natural.height() * ratio)));

  const QImage image = pixmap.toImage();
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
  }
  QVERIFY2(opaque > image.width() * image.height() / 8, "the picture is (nearly) empty");
}

// A wrong index must never crash the game; it shows the window through the control.
void PicturesTest::outOfRangeDrawsNothing() {
  for (const Picture picture : {ImageList1(0), ImageList1(7), ImageList2(0), ImageList2(14), ImageList2(-3)}) {
    const QImage image = Image(picture, {50, 50});
    QCOMPARE(image.size(), QSize(50, 50));
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 50; ++x) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
  }
  QVERIFY(pictures::Render(ImageList2(2), {0, 50}, 1.0).isNull());
  QVERIFY(pictures::Render(ImageList2(2), {50, 50}, 0.0).isNull());
  QVERIFY(pictures::Render(ImageList2(2), {50, 50}, std::nan("")).isNull());
}

void PicturesTest::emptySpotIsSunkenAndCrisp_data() {
  QTest::addColumn<qreal>("ratio");
  QTest::addColumn<int>("dot");
  QTest::newRow("1x") << 1.0 << 1;
  QTest::newRow("1.25x") << 1.25 << 1;
  QTest::newRow("1.5x") << 1.5 << 2;
  QTest::newRow("2x") << 2.0 << 2;
}

// The empty spot: table green with a dotted frame, grey and green along the top and left,
// white and green along the bottom and right. Every frame pixel is exactly one of the two
// colours of its edge, in runs of whole dots; a blurred frame at 1.25x or 1.5x fails.
void PicturesTest::emptySpotIsSunkenAndCrisp() {
  QFETCH(qreal, ratio);
  QFETCH(int, dot);
  const QImage image = Natural(ImageList2(1), ratio);
  const int w = image.width();
  const int h = image.height();
  QCOMPARE(image.pixel(w / 2, h / 2), kGreen);
  QCOMPARE(image.pixel(dot, dot), kGreen);
  QCOMPARE(image.pixel(w - 1 - dot, h - 1 - dot), kGreen);

  struct Edge {
    const char* name;
    QPoint start;
    QPoint step;
    QRgb dotColour;
  };
  const QRgb grey = qRgb(128, 128, 128);
  const QRgb white = qRgb(255, 255, 255);
  const Edge edges[] = {{"top", {0, 0}, {1, 0}, grey},
                        {"left", {0, 0}, {0, 1}, grey},
                        {"bottom", {0, h - 1}, {1, 0}, white},
                        {"right", {w - 1, 0}, {0, 1}, white}};
  for (const Edge& edge : edges) {
    const int length = edge.step.x() ? w : h;
    QString runs;
    // Skip the corners, where two edges meet.
    for (int i = 2 * dot; i < length - 2 * dot; ++i) {
      const QRgb c = image.pixel(edge.start + edge.step * i);
      QVERIFY2(c == edge.dotColour || c == kGreen,
               qPrintable(QStringLiteral("%1 edge pixel %2 is #%3").arg(QLatin1String(edge.name)).arg(i).arg(c, 8, 16)));
      runs += c == kGreen ? QLatin1Char('g') : QLatin1Char('d');
    }
    QVERIFY2(runs.contains(QLatin1Char('d')) && runs.contains(QLatin1Char('g')), edge.name);
    // Interior runs are exactly one dot long.
    const QString one = QString(dot, QLatin1Char('d'));
    for (const QString& run : runs.split(QLatin1Char('g'), Qt::SkipEmptyParts).mid(1).sliced(0, 3)) {
      QCOMPARE(run, one);
    }
  }
}

void PicturesTest::chipShowsItsValue_data() {
  QTest::addColumn<int>("index");
  for (int i = 2; i <= 13; ++i) QTest::newRow(qPrintable(QString::number(i))) << i;
}

// A red chip over a white die: top-left and bottom-right corners white, the other two
// table green; white digits inside the chip's face and never over its rim, so "10" to "12"
// fit; the blank chip has no digits; and no two values share a picture.
void PicturesTest::chipShowsItsValue() {
  QFETCH(int, index);
  const QImage image = Natural(ImageList2(index));
  QVERIFY(IsWhite(image.pixel(1, 1)));
  QVERIFY(IsWhite(image.pixel(48, 48)));
  QCOMPARE(image.pixel(48, 1), kGreen);
  QCOMPARE(image.pixel(1, 48), kGreen);
  QVERIFY(IsRed(image.pixel(25, 3)));
  QVERIFY(IsRed(image.pixel(3, 25)));
  QVERIFY(IsRed(image.pixel(46, 25)));

  int digits = 0;
  int onRim = 0;
  int red = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      const qreal r = std::hypot(x + 0.5 - 25, y + 0.5 - 25);
      const QRgb c = image.pixel(x, y);
      if (r < 20) {
        digits += IsWhite(c);
        red += IsRed(c);
      } else if (r < 24) {
        onRim += IsWhite(c);
      }
    }
  }
  QCOMPARE(onRim, 0);
  QVERIFY(red > 400);
  if (index == 13) {
    QCOMPARE(digits, 0);
  } else {
    QVERIFY2(digits > 40, qPrintable(QStringLiteral("only %1 white pixels of digits").arg(digits)));
  }

  for (int other = 2; other < index; ++other) {
    QVERIFY2(Natural(ImageList2(other)) != image, qPrintable(QStringLiteral("same as %1").arg(other)));
  }
}

void PicturesTest::dieFaceHasItsPips_data() {
  QTest::addColumn<int>("face");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<qreal>("ratio");
  QTest::addColumn<QString>("layout");
  const QStringList layouts{QStringLiteral("C"),
                            QStringLiteral("BL TR"),
                            QStringLiteral("BL C TR"),
                            QStringLiteral("BL BR TL TR"),
                            QStringLiteral("BL BR C TL TR"),
                            QStringLiteral("B BL BR T TL TR")};
  struct Shown {
    const char* name;
    QSize size;
    qreal ratio;
  };
  for (const Shown& shown : {Shown{"100", {100, 100}, 1.0}, Shown{"dice 50", {50, 50}, 1.0},
                             Shown{"dice 50 @1.5", {50, 50}, 1.5}, Shown{"about 72x76", {72, 76}, 1.0}}) {
    for (int face = 1; face <= 6; ++face) {
      QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(face).arg(QLatin1String(shown.name))))
          << face << shown.size << shown.ratio << layouts[face - 1];
    }
  }
}

// Each face has its number of pips in the classic places: the two and the three on the
// diagonal from the bottom left to the top right, the six in two rows of three.
void PicturesTest::dieFaceHasItsPips() {
  QFETCH(int, face);
  QFETCH(QSize, size);
  QFETCH(qreal, ratio);
  QFETCH(QString, layout);
  const QImage image = Image(ImageList1(face), size, ratio);
  const auto blobs = Blobs(image, [](QRgb c) { return qAlpha(c) == 255 && qMax(qRed(c), qMax(qGreen(c), qBlue(c))) < 80; });
  QCOMPARE(static_cast<int>(blobs.size()), face);
  QCOMPARE(Layout(blobs, image.size()), layout);
  // The face is white and the table green shows at the corner, outside the rounded edge.
  QVERIFY(IsWhite(image.pixel(image.width() * 38 / 100, image.height() * 38 / 100)));
  QCOMPARE(image.pixel(0, 0), kGreen);
}

void PicturesTest::dieIconReadsAsADieAtEverySize_data() {
  QTest::addColumn<int>("side");
  for (int side : pictures::kAppIconSides) QTest::newRow(qPrintable(QString::number(side))) << side;
}

// The icon from AppIcon at each of its sizes: three separate dark pips from the top right
// to the bottom left on a white face, and transparent corners. At 16 pixels this is what
// keeps it a die rather than a grey smudge.
void PicturesTest::dieIconReadsAsADieAtEverySize() {
  QFETCH(int, side);
  const QIcon icon = pictures::AppIcon();
  QVERIFY(icon.availableSizes().contains(QSize(side, side)));
  const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(image.size(), QSize(side, side));
  QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
  QCOMPARE(qAlpha(image.pixel(side - 1, 0)), 0);
  QCOMPARE(qAlpha(image.pixel(side - 1, side - 1)), 0);

  const auto pips = Blobs(image, [](QRgb c) { return qAlpha(c) == 255 && qMax(qRed(c), qMax(qGreen(c), qBlue(c))) < 36; });
  QCOMPARE(static_cast<int>(pips.size()), 3);
  std::vector<QPointF> centres;
  for (const Blob& b : pips) centres.push_back(b.centre);
  std::sort(centres.begin(), centres.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
  QVERIFY(centres[0].y() > centres[1].y() && centres[1].y() > centres[2].y());
  // Between the pips the face is light, so they never merge into one stroke.
  const QPointF between = (centres[0] + centres[1]) / 2;
  QVERIFY(qGray(image.pixel(between.toPoint())) > 180);

  const QImage twice = icon.pixmap(QSize(side, side), 2.0).toImage();
  QCOMPARE(twice.size(), QSize(2 * side, 2 * side));
}

// The roll label, opaque, lies over the right part of the roll picture while the picture
// is hidden; the word must stay left of it and the die inside the picture's right part.
void PicturesTest::rollPictureKeepsTheDieOnTheRight() {
  const QImage image = Natural({Kind::Roll, 1});
  int red = 0;
  int white = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (c == qRgb(255, 0, 0)) {
        QVERIFY2(x < 140, qPrintable(QStringLiteral("red at x %1").arg(x)));
        ++red;
      }
      if (IsWhite(c)) {
        QVERIFY2(x >= 136 && x < 195, qPrintable(QStringLiteral("white at x %1").arg(x)));
        ++white;
      }
    }
  }
  QVERIFY(red > 600);
  QVERIFY(white > 300);
  QCOMPARE(image.pixel(0, 0), kGreen);
  QCOMPARE(image.pixel(196, 74), kGreen);
}

// "New" at the upper left and "Game" below it to the right, in dark blue on the table.
void PicturesTest::newGameLettering() {
  const QImage image = Natural({Kind::NewGame, 1});
  auto blueIn = [&](QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == qRgb(0, 0, 128);
    }
    return n;
  };
  QVERIFY(blueIn({0, 0, 60, 30}) > 150);
  QVERIFY(blueIn({120, 45, 77, 30}) > 150);
  QCOMPARE(blueIn({130, 0, 67, 25}), 0);
  QCOMPARE(blueIn({0, 50, 50, 25}), 0);
  QCOMPARE(image.pixel(0, 74), kGreen);
  QCOMPARE(image.pixel(196, 0), kGreen);
}

// Solid black on transparent, pointing the right way, also when stretched as the game does.
void PicturesTest::arrowsPoint() {
  struct Case {
    Kind kind;
    QSize size;
    QPoint tip;
    QPoint tail;
    QPoint beside;
  };
  for (const Case& c : {Case{Kind::RightArrow, {32, 48}, {27, 24}, {3, 24}, {3, 6}},
                        Case{Kind::DownArrow, {48, 40}, {24, 35}, {24, 3}, {6, 3}}}) {
    const QImage image = Image({c.kind, 1}, c.size);
    QCOMPARE(image.pixel(c.tip), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(c.tail), qRgb(0, 0, 0));
    QCOMPARE(qAlpha(image.pixel(c.beside)), 0);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
  }
}

// The lettering is built into the program: the resource is there, registers as a font and
// names the script face, so the pictures never depend on what the machine has installed.
void PicturesTest::scriptFontIsBuiltIn() {
  QFile file(QStringLiteral(":/quintaro/fonts/script.otf"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QRawFont raw(file.readAll(), 20);
  QVERIFY(raw.isValid());
  QCOMPARE(raw.familyName(), QStringLiteral("Dancing Script"));
  QCOMPARE(pictures::ScriptFontFamily(), QStringLiteral("Dancing Script"));
  QVERIFY(raw.supportsCharacter(QLatin1Char('R')) && raw.supportsCharacter(QLatin1Char('7')));
}

// Paint draws into the target only, leaving the rest of the device as it was, so a control
// can paint a picture into part of itself.
void PicturesTest::paintStaysInsideTarget() {
  QImage canvas(80, 80, QImage::Format_ARGB32);
  canvas.fill(Qt::blue);
  {
    QPainter painter(&canvas);
    pictures::Paint(painter, QRectF(10, 20, 50, 50), ImageList2(1));
    QCOMPARE(painter.pen().style(), Qt::SolidLine);
    QCOMPARE(painter.brush().style(), Qt::NoBrush);
  }
  QCOMPARE(canvas.pixel(35, 45), kGreen);
  for (const QPoint outside : {QPoint(9, 45), QPoint(60, 45), QPoint(35, 19), QPoint(35, 70), QPoint(0, 0)}) {
    QCOMPARE(canvas.pixel(outside), qRgb(0, 0, 255));
  }
}

// Repainting a control must cost a blit, not a redraw.
void PicturesTest::renderIsCached() {
  const QPixmap first = pictures::Render(ImageList1(4), {50, 50}, 1.5);
  QCOMPARE(pictures::Render(ImageList1(4), {50, 50}, 1.5).cacheKey(), first.cacheKey());
  QVERIFY(pictures::Render(ImageList1(4), {50, 50}, 2.0).cacheKey() != first.cacheKey());
  QVERIFY(pictures::Render(ImageList1(5), {50, 50}, 1.5).cacheKey() != first.cacheKey());
}

void PicturesTest::builtInPicturesAreAsDrawn_data() {
  QTest::addColumn<Picture>("picture");
  QTest::addColumn<QSize>("logical");
  QTest::addColumn<int>("ratio");
  for (const Picture picture : pictures::FirstViewPictures())
    for (int ratio : {1, 2})
      QTest::addRow("first view %d@%dx", static_cast<int>(picture.kind), ratio)
          << picture << pictures::NaturalSize(picture) << ratio;
  for (int side : pictures::kAppIconSides)
    QTest::addRow("icon %d", side) << Picture{Kind::DieIcon, 1} << QSize(side, side) << 1;
}

// The pictures built into the program, the first view's and the icon's, are exactly what
// the drawing code makes, so a change to the artwork can never leave a stale copy on screen.
void PicturesTest::builtInPicturesAreAsDrawn() {
  QFETCH(Picture, picture);
  QFETCH(QSize, logical);
  QFETCH(int, ratio);
  const QString builtIn =
      QStringLiteral(":/quintaro/prerendered/") + pictures::PrerenderedName(picture, logical * ratio);
  QVERIFY(QFile::exists(builtIn));
  // The icon's raw pixels are read in place, so they must be stored as they are.
  if (builtIn.endsWith(QLatin1String(".argb32")))
    QCOMPARE(QResource(builtIn).compressionAlgorithm(), QResource::NoCompression);

  QImage drawn(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  drawn.setDevicePixelRatio(ratio);
  {
    QPainter painter(&drawn);
    pictures::Paint(painter, QRectF(QPointF(0, 0), QSizeF(logical)), picture);
  }
  const QImage shown = pictures::Render(picture, logical, ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QCOMPARE(shown.size(), drawn.size());
  QCOMPARE(shown.devicePixelRatio(), qreal(ratio));
  drawn.setDevicePixelRatio(1);
  QImage shownAt1 = shown;
  shownAt1.setDevicePixelRatio(1);
  QVERIFY(shownAt1 == drawn);
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
