// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "assets/painting.h"
#include "assets/palette.h"

namespace quintaro::pictures::detail {
namespace {

constexpr qreal kSide = 50;

// The empty spot's frame: one pixel of alternating dots, dark along the top and left and
// light along the bottom and right, so the spot looks pressed into the table. Drawn on the
// device grid so each dot stays a crisp square at any pixel ratio.
void PaintEmptySpot(QPainter& painter) {
  painter.fillRect(QRectF(0, 0, kSide, kSide), palette::kTableGreen);

  DeviceSpace device(painter, QRectF(0, 0, kSide, kSide));
  const QRectF area = device.rect();
  const int dot = qMax(1, qRound(device.scale()));
  const int left = qRound(area.left());
  const int top = qRound(area.top());
  const int right = qRound(area.right()) - dot;
  const int bottom = qRound(area.bottom()) - dot;
  painter.setRenderHint(QPainter::Antialiasing, false);

  const QColor shadow = palette::kGrey;
  const QColor light = palette::kWhite;
  // Every other dot, counted from the top-left corner along each edge, the rest stay green.
  for (int x = left; x <= right; x += 2 * dot) {
    painter.fillRect(QRect(x, top, dot, dot), shadow);
    painter.fillRect(QRect(x, bottom, dot, dot), light);
  }
  for (int y = top; y <= bottom; y += 2 * dot) {
    painter.fillRect(QRect(left, y, dot, dot), shadow);
    painter.fillRect(QRect(right, y, dot, dot), light);
  }
}

// Which face of the die under a chip shows: the corner pips come and go from chip to chip,
// and the one-pip face leaves its corners bare.
int FaceUnderChip(int index) { return (index - 1) % 6 + 1; }

void PaintDieCorners(QPainter& painter, int index) {
  painter.fillRect(QRectF(0, 0, kSide, kSide), palette::kTableGreen);

  // The die lies along the diagonal from the top left to the bottom right; only its two
  // corners outside the chip are seen.
  const QColor dieWhite(252, 252, 250);
  painter.fillRect(QRectF(0, 0, kSide / 2, kSide / 2), dieWhite);
  painter.fillRect(QRectF(kSide / 2, kSide / 2, kSide / 2, kSide / 2), dieWhite);

  if (FaceUnderChip(index) != 1) {
    painter.setPen(Qt::NoPen);
    for (const QPointF centre : {QPointF(6, 6), QPointF(kSide - 6, kSide - 6)}) {
      QRadialGradient pit(centre + QPointF(0.9, 1.0), 3.9);
      pit.setColorAt(0.0, QColor(55, 55, 58));
      pit.setColorAt(0.6, QColor(15, 15, 17));
      pit.setColorAt(1.0, QColor(0, 0, 0));
      painter.setBrush(pit);
      painter.drawEllipse(centre, 3.6, 3.6);
    }
  }

  // The chip's shadow on whatever lies beneath it, falling to the bottom right.
  const QPointF middle(kSide / 2, kSide / 2);
  QRadialGradient shadow(middle + QPointF(1.2, 1.6), kSide / 2 + 2.5);
  shadow.setColorAt(0.86, QColor(0, 0, 0, 90));
  shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(shadow);
  painter.drawEllipse(middle + QPointF(1.2, 1.6), kSide / 2 + 2.5, kSide / 2 + 2.5);
}

void PaintChip(QPainter& painter, int index) {
  PaintDieCorners(painter, index);

  const QPointF middle(kSide / 2, kSide / 2);
  const qreal outer = kSide / 2;
  const qreal inner = outer - 3.2;

  // The rim, a little darker than the face, lit at the top left.
  QLinearGradient rim(0, 0, kSide, kSide);
  rim.setColorAt(0.0, QColor(196, 10, 10));
  rim.setColorAt(1.0, QColor(128, 0, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(rim);
  painter.drawEllipse(middle, outer, outer);

  QRadialGradient face(middle - QPointF(7, 8), inner * 1.7);
  face.setColorAt(0.0, QColor(236, 40, 36));
  face.setColorAt(0.45, kChipRed);
  face.setColorAt(1.0, QColor(182, 0, 0));
  painter.setBrush(face);
  painter.setPen(QPen(QColor(110, 0, 0, 160), 0.8));
  painter.drawEllipse(middle, inner, inner);

  if (index == 13) return;

  // Two digits must sit inside the face with a margin; one digit is as tall as two.
  const QString text = QString::number(index);
  QFont font = ScriptFont();
  const qreal height = 27;
  const qreal width = index >= 10 ? 33 : 24;
  const QRectF box(middle.x() - width / 2, middle.y() - height / 2, width, height);
  const QPainterPath digits = FittedText(text, font, box, Qt::AlignCenter);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(90, 0, 0, 170));
  painter.drawPath(digits.translated(1.0, 1.3));
  painter.setBrush(palette::kWhite);
  painter.drawPath(digits);
}

}  // namespace

void PaintSpot(QPainter& painter, int index) {
  if (index == 1) {
    PaintEmptySpot(painter);
  } else {
    PaintChip(painter, index);
  }
}

}  // namespace quintaro::pictures::detail
