// SPDX-License-Identifier: MIT
// Writes every picture of the catalogue into one PNG, at 1x and 2x and at the sizes the
// windows show them, so the artwork can be judged as a whole:
//   QT_QPA_PLATFORM=offscreen picture_sheet sheet.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <vector>

#include "assets/pictures.h"

using quintaro::pictures::Kind;
using quintaro::pictures::Picture;

namespace {

// Lays the catalogue's pictures out in titled rows and paints them over a checkerboard, one band
// for each pixel ratio, stacked from top to bottom. The row list is built afresh on each layout
// pass. The same layout routine runs twice for every ratio, first without a painter to learn the
// band's size and then with one to draw, so both passes have to advance by identical steps.
struct Item {
  Picture picture;
  QSize size;
};

struct Row {
  QString title;
  std::vector<Item> items;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  Row faces{QStringLiteral("Die faces 100x100"), {}};
  Row halves{QStringLiteral("Die faces as the game shows them, 50x50; the About window's 72x76"), {}};
  for (int face = 1; face <= 6; ++face) {
    faces.items.push_back({quintaro::pictures::ImageList1(face), {100, 100}});
    halves.items.push_back({quintaro::pictures::ImageList1(face), {50, 50}});
  }
  halves.items.push_back({quintaro::pictures::ImageList1(6), {72, 76}});
  rows.push_back(faces);
  rows.push_back(halves);

  Row spots{QStringLiteral("Spots 50x50: empty, chips 2 to 12, blank chip"), {}};
  for (int index = 1; index <= 13; ++index) spots.items.push_back({quintaro::pictures::ImageList2(index), {50, 50}});
  rows.push_back(spots);

  rows.push_back({QStringLiteral("Roll and New Game, 197x75"),
                  {{{Kind::Roll, 1}, {197, 75}}, {{Kind::NewGame, 1}, {197, 75}}}});
  rows.push_back({QStringLiteral("Arrows 32x32, 16x16, and stretched 32x48 and 48x40"),
                  {{{Kind::RightArrow, 1}, {32, 32}},
                   {{Kind::DownArrow, 1}, {32, 32}},
                   {{Kind::RightArrow, 1}, {16, 16}},
                   {{Kind::DownArrow, 1}, {16, 16}},
                   {{Kind::RightArrow, 1}, {32, 48}},
                   {{Kind::DownArrow, 1}, {48, 40}}}});
  Row icons{QStringLiteral("Die icon 16 to 256"), {}};
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) icons.items.push_back({{Kind::DieIcon, 1}, {side, side}});
  rows.push_back(icons);
  return rows;
}

// Pictures are copied pixel for pixel, so a 2x picture shows at twice the size and any
// blur in the rendering shows too.
void DrawSheet(QPainter* painter, qreal ratio, int* height, int* width) {
  constexpr int margin = 12;
  constexpr int gap = 10;
  int y = margin;
  int widest = 0;
  QFont titleFont;
  titleFont.setPixelSize(13);
  titleFont.setBold(true);
  // A null painter makes this a measuring pass: drawing is skipped, but every position still
  // advances.
  if (painter) {
    painter->setFont(titleFont);
    painter->setPen(Qt::black);
    painter->drawText(margin, y + 14, QStringLiteral("Device pixel ratio %1").arg(ratio));
  }
  y += 24;
  for (const Row& row : Rows()) {
    if (painter) {
      painter->setFont(titleFont);
      painter->drawText(margin, y + 13, row.title);
    }
    y += 20;
    int x = margin;
    int tallest = 0;
    for (const Item& item : row.items) {
      QPixmap pixmap = quintaro::pictures::Render(item.picture, item.size, ratio);
      QImage image = pixmap.toImage();
      // An image tagged 2.0 would be drawn at half its pixel size, while width() and height()
      // below count raw pixels.
      image.setDevicePixelRatio(1.0);
      if (painter) painter->drawImage(x, y, image);
      x += image.width() + gap;
      tallest = qMax(tallest, image.height());
    }
    widest = qMax(widest, x);
    // Only pictures grow with the ratio. At 1x the first title starts at y = 36, its 100-pixel
    // faces at 56, and the next row at 56 + 100 + 10 = 166.
    y += tallest + gap;
  }
  *height = y + margin;
  *width = widest + margin;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Must exist before any QPixmap or font is used, in the measuring pass too.
  QGuiApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pictures.png");
  std::vector<qreal> ratios{1.0, 2.0};
  // Extra arguments add bands after the fixed two: "sheet.png 1.5" gives 1x, 2x and 1.5x.
  for (int i = 2; i < argc; ++i) ratios.push_back(QString::fromLocal8Bit(argv[i]).toDouble());

  int totalWidth = 0;
  int totalHeight = 0;
  std::vector<int> heights;
  for (qreal ratio : ratios) {
    int h = 0;
    int w = 0;
    DrawSheet(nullptr, ratio, &h, &w);
    heights.push_back(h);
    totalHeight += h;
    totalWidth = qMax(totalWidth, w);
  }

  // The new image's pixels are uninitialised, so the checkerboard has to cover all of it.
  QImage sheet(totalWidth, totalHeight, QImage::Format_ARGB32);
  // A light checkerboard behind everything shows which pictures are transparent where.
  {
    // The inner block ends the painter before the image is saved.
    QPainter painter(&sheet);
    for (int y = 0; y < totalHeight; y += 8) {
      for (int x = 0; x < totalWidth; x += 8) {
        // Both coordinates are multiples of 8, so neighbours alternate: (0,0) gives 0, the lighter
        // grey, and (8,0) gives 1, the darker.
        painter.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(150, 150, 150) : QColor(172, 172, 172));
      }
    }
    int top = 0;
    for (std::size_t i = 0; i < ratios.size(); ++i) {
      // top counts from the sheet's edge, so each band's shift must be undone before the next;
      // otherwise the offsets would add up.
      painter.save();
      painter.translate(0, top);
      int h = 0;
      int w = 0;
      DrawSheet(&painter, ratios[i], &h, &w);
      painter.restore();
      top += heights[i];
    }
  }
  // The suffix of the output name selects the image format.
  if (!sheet.save(out)) {
    QTextStream(stderr) << "picture_sheet: cannot write " << out << '\n';
    return 1;
  }
  return 0;
}
