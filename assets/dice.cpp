// SPDX-License-Identifier: MIT
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <vector>
#include <cmath>

#include "assets/painting.h"
#include "assets/palette.h"

namespace quintaro::pictures::detail {
namespace {

struct Pip {
  qreal x;
  qreal y;
};

// Pip centres as fractions of the face. The two- and three-pip faces run from the bottom
// left to the top right, and the six is two rows of three, as the dice in the game show.
std::vector<Pip> PipsOf(int face) {
  constexpr qreal lo = 0.26;
  constexpr qreal mid = 0.5;
  constexpr qreal hi = 0.74;
  switch (face) {
    case 1:
      return {{mid, mid}};
    case 2:
      return {{hi, lo}, {lo, hi}};
    case 3:
      return {{lo, hi}, {mid, mid}, {hi, lo}};
    case 4:
      return {{lo, lo}, {hi, lo}, {lo, hi}, {hi, hi}};
    case 5:
      return {{lo, lo}, {hi, lo}, {mid, mid}, {lo, hi}, {hi, hi}};
    case 6:
      return {{lo, lo}, {mid, lo}, {hi, lo}, {lo, hi}, {mid, hi}, {hi, hi}};
    default:
      return {};
  }
}

void DrawPip(QPainter& painter, QPointF centre, qreal radius) {
  // A pit lit from the top left: dark all over, a touch lighter towards the lower right
  // where the light falls into it, and a faint bright lip along its lower edge.
  QRadialGradient pit(centre + QPointF(radius * 0.3, radius * 0.35), radius * 1.1);
  pit.setColorAt(0.0, QColor(58, 58, 62));
  pit.setColorAt(0.55, QColor(18, 18, 20));
  pit.setColorAt(1.0, QColor(0, 0, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(pit);
  painter.drawEllipse(centre, radius, radius);

  QPen lip(QColor(255, 255, 255, 150), radius * 0.16);
  lip.setCapStyle(Qt::RoundCap);
  painter.setPen(lip);
  painter.setBrush(Qt::NoBrush);
  const qreal r = radius * 1.06;
  painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -100 * 16, 90 * 16);
}

}  // namespace

void DrawDie(QPainter& painter, const QRectF& body, int face) {
  const qreal w = body.width();
  const qreal h = body.height();
  const qreal corner = 0.17 * qMin(w, h);

  painter.save();
  painter.setPen(Qt::NoPen);

  // Soft shadow on the table: two offset layers read as a blurred edge.
  painter.setBrush(QColor(0, 0, 0, 40));
  painter.drawRoundedRect(body.translated(0.035 * w, 0.045 * h), corner, corner);
  painter.setBrush(QColor(0, 0, 0, 45));
  painter.drawRoundedRect(body.translated(0.018 * w, 0.024 * h), corner, corner);

  // The body: white where the light strikes, greying towards the far edges.
  QRadialGradient shade(body.left() + 0.32 * w, body.top() + 0.28 * h, 0.95 * qMax(w, h));
  shade.setColorAt(0.0, QColor(255, 255, 255));
  shade.setColorAt(0.55, QColor(246, 246, 243));
  shade.setColorAt(1.0, QColor(196, 196, 192));
  painter.setBrush(shade);
  painter.setPen(QPen(QColor(110, 110, 108), qMax<qreal>(0.012 * w, 0.6)));
  painter.drawRoundedRect(body, corner, corner);

  // A bevel: the rounded edge catches light at the top left and falls off at the bottom right.
  const qreal inset = 0.045 * w;
  const QRectF top = body.adjusted(inset, inset, -inset, -inset);
  QLinearGradient bevel(top.topLeft(), top.bottomRight());
  bevel.setColorAt(0.0, QColor(255, 255, 255, 230));
  bevel.setColorAt(0.5, QColor(255, 255, 255, 0));
  bevel.setColorAt(1.0, QColor(150, 150, 146, 110));
  painter.setPen(QPen(QBrush(bevel), 0.025 * w));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(top, corner * 0.75, corner * 0.75);

  const qreal radius = 0.092 * qMin(w, h);
  for (const Pip& pip : PipsOf(face)) {
    DrawPip(painter, {body.left() + pip.x * w, body.top() + pip.y * h}, radius);
  }
  painter.restore();
}

void PaintDieFace(QPainter& painter, int face) {
  painter.fillRect(QRectF(0, 0, 100, 100), palette::kTableGreen);
  DrawDie(painter, QRectF(2.5, 2, 93, 93), face);
}

// The icon is a die seen slightly from above: a narrow top face and the front face with
// three pips. It is laid out on the device's own pixel grid so that at 16 pixels every edge
// and every pip is a crisp whole pixel; larger sizes get the same shape with rounder pips
// and shading.
void PaintDieIcon(QPainter& painter) {
  DeviceSpace device(painter, QRectF(0, 0, 16, 16));
  const QRectF area = device.rect();
  const qreal side = qMin(area.width(), area.height());
  if (side <= 0) return;
  const QPointF origin(area.left() + std::round((area.width() - side) / 2),
                       area.top() + std::round((area.height() - side) / 2));
  const qreal k = side / 16.0;
  const bool small = side < 32;
  const qreal line = small ? 1.0 : qMax<qreal>(1.0, std::round(side / 32));
  // A design coordinate on the 16 grid, placed at the centre of a device line of width `line`
  // so that the outline covers whole pixels.
  const qreal lineOffset = static_cast<int>(line) % 2 ? 0.5 : 0.0;
  auto at = [&](qreal design, qreal base) { return base + std::round(design * k) + lineOffset; };
  const qreal left = at(1, origin.x());
  const qreal right = at(14, origin.x());
  // The top edge lies on the picture's first row: inset it by half the outline so the
  // outline is drawn whole at every size.
  const qreal back = at(0, origin.y()) + std::floor(line / 2);
  const qreal front = at(3, origin.y());
  const qreal bottom = at(14, origin.y());
  const qreal slant = std::round(2 * k);
  const qreal round = small ? 0.8 * k : 1.6 * k;

  QPainterPath top;
  top.moveTo(left + slant, back);
  top.lineTo(right - slant, back);
  top.lineTo(right, front);
  top.lineTo(left, front);
  top.closeSubpath();

  QPainterPath face;
  face.moveTo(left, front);
  face.lineTo(right, front);
  face.lineTo(right, bottom - round);
  face.quadTo(right, bottom, right - round, bottom);
  face.lineTo(left + round, bottom);
  face.quadTo(left, bottom, left, bottom - round);
  face.closeSubpath();

  const QColor outline(48, 48, 52);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);

  QLinearGradient topShade(0, back, 0, front);
  topShade.setColorAt(0.0, QColor(188, 188, 184));
  topShade.setColorAt(1.0, QColor(222, 222, 218));
  painter.setBrush(topShade);
  painter.drawPath(top);

  QLinearGradient faceShade(left, front, right, bottom);
  faceShade.setColorAt(0.0, QColor(255, 255, 255));
  faceShade.setColorAt(1.0, small ? QColor(240, 240, 236) : QColor(220, 220, 216));
  painter.setBrush(faceShade);
  painter.drawPath(face);

  // One outline round the whole silhouette and a finer one where the two faces meet, so
  // the corners stay clean at large sizes instead of showing two overlapping frames.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(outline, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(top.united(face).simplified());
  if (!small) painter.setPen(QPen(QColor(96, 96, 100), qMax<qreal>(1.0, std::round(line * 0.6)), Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(left, front), QPointF(right, front));

  // Pips on the diagonal from the top right to the bottom left of the front face, spread
  // over its inside with a margin. At the small sizes they are whole-pixel squares with a
  // clear pixel between neighbours and between a pip and the outline.
  const qreal pip = qMax<qreal>(2.0, std::round(2.2 * k));
  const QRectF inside(QPointF(left + line / 2, front + line / 2), QPointF(right - line / 2, bottom - line / 2));
  const qreal marginX = qMax<qreal>(1.0, std::round(1.5 * k));
  const qreal marginY = qMax<qreal>(1.0, std::round(k));
  const qreal dx = std::floor((inside.width() - pip) / 2 - marginX);
  const qreal dy = std::floor((inside.height() - pip) / 2 - marginY);
  // A pip of even width centres on a pixel corner, an odd one on a pixel centre.
  auto snap = [&](qreal v) { return static_cast<int>(pip) % 2 ? std::floor(v) + 0.5 : std::round(v); };
  const QPointF middle(snap(inside.center().x()), snap(inside.center().y()));
  const std::array<QPointF, 3> pips{middle + QPointF(dx, -dy), middle, middle + QPointF(-dx, dy)};
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 20, 24));
  for (const QPointF& c : pips) {
    if (small) {
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.drawRect(QRectF(c.x() - pip / 2, c.y() - pip / 2, pip, pip));
      painter.setRenderHint(QPainter::Antialiasing, true);
    } else {
      painter.drawEllipse(c, pip / 2, pip / 2);
    }
  }
}

}  // namespace quintaro::pictures::detail
