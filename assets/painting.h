// SPDX-License-Identifier: MIT
// The drawing behind the picture catalogue. Each Paint function draws one picture in its own
// natural coordinates, (0, 0) to its natural size: the caller has already mapped those onto
// the target, so the same code serves every size and device pixel ratio.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QTransform>

class QPainter;
class QPainterPath;

namespace quintaro::pictures::detail {

inline const QColor kChipRed{214, 0, 0};
inline const QColor kRollRed{255, 0, 0};
inline const QColor kNewGameBlue{0, 0, 128};

void PaintDieFace(QPainter& painter, int face);  // 100 x 100, face 1 to 6
void PaintSpot(QPainter& painter, int index);    // 50 x 50, index 1 to 13
void PaintRoll(QPainter& painter);               // 197 x 75
void PaintNewGame(QPainter& painter);            // 197 x 75
void PaintArrow(QPainter& painter, bool down);   // 32 x 32
void PaintDieIcon(QPainter& painter);            // 16 x 16

// A white die body with the pips of `face`, filling `body`, without any background.
void DrawDie(QPainter& painter, const QRectF& body, int face);

// The built-in script face at a nominal size; the lettering is scaled as paths, so the size
// only sets how finely the outlines are sampled.
QFont ScriptFont();

// `text` in `font` as an outline, scaled uniformly to fit `box` and aligned in it.
QPainterPath FittedText(const QString& text, const QFont& font, const QRectF& box, Qt::Alignment align);

// Painting that must land on whole device pixels (one-pixel dots, the small icon) works in
// device coordinates. While one of these lives, the painter draws in device pixels and
// `rect` is where the natural rectangle `natural` lands, snapped to the pixel grid; for a
// rotated or sheared painter the mapping is left alone and `rect` is simply `natural`.
class DeviceSpace {
 public:
  DeviceSpace(QPainter& painter, const QRectF& natural);
  ~DeviceSpace();
  DeviceSpace(const DeviceSpace&) = delete;
  DeviceSpace& operator=(const DeviceSpace&) = delete;

  QRectF rect() const { return m_rect; }
  // How many device pixels one natural pixel covers.
  qreal scale() const { return m_scale; }

 private:
  QPainter& m_painter;
  QRectF m_rect;
  qreal m_scale = 1.0;
};

}  // namespace quintaro::pictures::detail
