// SPDX-License-Identifier: MIT
#include "style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace quintaro::style {

namespace {

QStringList DesignFamilies() {
  return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
          QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
          QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
}

}  // namespace

QFont DesignFont(double points, bool bold) {
  QFont font;
  font.setFamilies(DesignFamilies());
  font.setStyleHint(QFont::SansSerif);
  // Rounded to whole pixels: 8 points come to 10.67 and are set as 11.
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setBold(bold);
  return font;
}

QFont ApplicationFont(QFont desktop) {
  QStringList families = DesignFamilies();
  families << desktop.families() << desktop.family();
  // Empty names are dropped, and of a repeated name the first stays, so the design's faces keep
  // their place ahead of the desktop's.
  families.removeAll(QString());
  families.removeDuplicates();
  desktop.setFamilies(families);
  desktop.setStyleHint(QFont::SansSerif);
  return desktop;
}

void PaintFocusFrame(QPainter& painter, const QRectF& r) {
  auto ring = [&painter](const QRectF& outer, qreal width, QColor color) {
    QPainterPath band;
    // Odd-even filling makes the inner rectangle a hole, so what is already painted inside the
    // band stays visible.
    band.setFillRule(Qt::OddEvenFill);
    band.addRect(outer);
    band.addRect(outer.adjusted(width, width, -width, -width));
    painter.fillPath(band, color);
  };
  // Each ring starts where the one before ends: insets 0, 1 and 3 with widths 1, 2 and 1 add up to
  // 4 pixels.
  ring(r, 1, QColor(0, 0, 0));
  ring(r.adjusted(1, 1, -1, -1), 2, QColor(255, 255, 255));
  ring(r.adjusted(3, 3, -3, -3), 1, QColor(0, 0, 0));
}

}  // namespace quintaro::style
