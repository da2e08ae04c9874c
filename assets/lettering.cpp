// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include "assets/painting.h"
#include "assets/pictures.h"
#include "assets/palette.h"

namespace quintaro::pictures::detail {
namespace {

// Script letters in a colour close to the table's own brightness need an edge to stand
// out: a dark rim round each letter and a soft shadow below and to the right. Both are the
// letters' own outline filled at small offsets, which looks like a stroke at a fraction of
// what stroking these curves costs.
void DrawLettering(QPainter& painter, const QPainterPath& letters, const QColor& fill,
                   const QColor& edge, const QColor& shadow) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(shadow);
  painter.drawPath(letters.translated(1.6, 2.0));

  // Four diagonal copies are enough: with antialiasing their union is a rounded rim.
  constexpr qreal kRim = 0.7;
  painter.setBrush(edge);
  for (const QPointF offset : {QPointF(kRim, kRim), QPointF(-kRim, kRim), QPointF(kRim, -kRim), QPointF(-kRim, -kRim)}) {
    painter.drawPath(letters.translated(offset));
  }

  painter.setBrush(fill);
  painter.drawPath(letters);
}

}  // namespace

QFont ScriptFont() {
  QFont font;
  const QString family = ScriptFontFamily();
  // Without the built-in face, the system's own Dancing Script or any cursive face will do.
  font.setFamilies(family.isEmpty() ? QStringList{QStringLiteral("Dancing Script")} : QStringList{family});
  font.setStyleHint(QFont::Cursive);
  font.setPixelSize(96);
  font.setBold(true);
  return font;
}

void PaintRoll(QPainter& painter) {
  painter.fillRect(QRectF(0, 0, 197, 75), palette::kTableGreen);

  const QPainterPath word =
      FittedText(QStringLiteral("Roll"), ScriptFont(), QRectF(8, 5, 126, 62), Qt::AlignLeft | Qt::AlignVCenter);
  DrawLettering(painter, word, kRollRed, QColor(120, 0, 0), QColor(0, 40, 0, 150));

  // A small die, tipped as if just thrown, kept in the right part of the picture.
  painter.save();
  painter.translate(166, 38);
  painter.rotate(-14);
  DrawDie(painter, QRectF(-19, -19, 38, 38), 6);
  painter.restore();
}

void PaintNewGame(QPainter& painter) {
  painter.fillRect(QRectF(0, 0, 197, 75), palette::kTableGreen);

  const QFont font = ScriptFont();
  const QPainterPath line1 =
      FittedText(QStringLiteral("New"), font, QRectF(10, 3, 96, 38), Qt::AlignLeft | Qt::AlignTop);
  const QPainterPath line2 =
      FittedText(QStringLiteral("Game"), font, QRectF(62, 30, 126, 40), Qt::AlignRight | Qt::AlignBottom);
  const QColor edge(0, 0, 70);
  const QColor shadow(0, 40, 0, 140);
  DrawLettering(painter, line1, kNewGameBlue, edge, shadow);
  DrawLettering(painter, line2, kNewGameBlue, edge, shadow);
}

}  // namespace quintaro::pictures::detail
