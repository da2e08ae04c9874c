// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QPolygonF>

#include "assets/painting.h"

namespace quintaro::pictures::detail {

// A broad shaft along the middle and a head taking the far half, so the arrow still reads
// when the game stretches it to 32 x 48 or 48 x 40.
void PaintArrow(QPainter& painter, bool down) {
  const QPolygonF right{{2, 11},  {16, 11}, {16, 3},  {30.5, 16},
                        {16, 29}, {16, 21}, {2, 21}};
  if (down) {
    painter.translate(32, 0);
    painter.rotate(90);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPolygon(right);
}

}  // namespace quintaro::pictures::detail
