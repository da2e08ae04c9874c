// SPDX-License-Identifier: MIT
#include "assets/painting.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quintaro::pictures::detail {

// Gives the paint functions two helpers: a scope in which a painter draws on the device's pixel
// grid, and text turned into an outline fitted to a box. The scope saves the painter when it opens
// and restores it when it ends, so the painter must outlive it. The text helper draws nothing and
// leaves the filling of its path to the caller.
DeviceSpace::DeviceSpace(QPainter& painter, const QRectF& natural) : m_painter(painter), m_rect(natural) {
  m_painter.save();
  const QTransform toDevice = m_painter.deviceTransform();
  if (toDevice.type() > QTransform::TxScale) return;

  const QRectF mapped = toDevice.mapRect(natural);
  const QPointF topLeft(std::round(mapped.left()), std::round(mapped.top()));
  const QPointF bottomRight(std::round(mapped.right()), std::round(mapped.bottom()));
  m_rect = QRectF(topLeft, bottomRight);
  // Taken from the unrounded width: 50 units mapped to 62.5 pixels give 1.25, whatever whole width
  // the snapped rectangle has.
  m_scale = natural.width() > 0 ? mapped.width() / natural.width() : 1.0;
  // The painter maps world * rest to the device; a world of deviceTransform⁻¹ * world
  // cancels it, whatever the rest (window, viewport, the device's pixel ratio) holds.
  m_painter.setWorldTransform(toDevice.inverted() * m_painter.worldTransform());
}

DeviceSpace::~DeviceSpace() { m_painter.restore(); }

QPainterPath FittedText(const QString& text, const QFont& font, const QRectF& box, Qt::Alignment align) {
  QPainterPath raw;
  raw.addText(0, 0, font, text);
  const QRectF bounds = raw.boundingRect();
  if (bounds.isEmpty() || box.isEmpty()) return {};

  const qreal scale = qMin(box.width() / bounds.width(), box.height() / bounds.height());
  const QSizeF fitted = bounds.size() * scale;
  qreal x = box.left() + (box.width() - fitted.width()) / 2;
  if (align & Qt::AlignLeft) x = box.left();
  if (align & Qt::AlignRight) x = box.right() - fitted.width();
  qreal y = box.top() + (box.height() - fitted.height()) / 2;
  if (align & Qt::AlignTop) y = box.top();
  if (align & Qt::AlignBottom) y = box.bottom() - fitted.height();

  // The last call acts on the points first: the outline's corner moves to the origin, then it is
  // scaled, then placed.
  QTransform place;
  place.translate(x, y);
  place.scale(scale, scale);
  place.translate(-bounds.left(), -bounds.top());
  return place.map(raw);
}

}  // namespace quintaro::pictures::detail
