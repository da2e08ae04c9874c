// SPDX-License-Identifier: MIT
#include "screen_pixels.h"

#include <QScreen>
#include <QWidget>

namespace quintaro::dialogs {

namespace {

// The toolkit keeps a screen's top left corner in screen pixels and scales what lies
// beyond it.
QPoint ScreenOrigin(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  return screen ? screen->geometry().topLeft() : QPoint();
}

}  // namespace

QRect ScreenPixels(const QWidget* widget) {
  if (!widget->isVisible()) return {};
  const QRect logical(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  const qreal ratio = widget->devicePixelRatio();
  if (ratio == 1.0) return logical;
  const QPoint origin = ScreenOrigin(widget);
  // Only the distance from the screen's corner is scaled. At ratio 2 on a screen starting at
  // (1920, 0), a widget at (2020, 50) lies (100, 50) inside it and is reported at (2120, 100).
  const QPointF topLeft = QPointF(logical.topLeft() - origin) * ratio + QPointF(origin);
  return QRect(topLeft.toPoint(), (QSizeF(logical.size()) * ratio).toSize());
}

QPoint FromScreenPixels(const QWidget* widget, QPoint point) {
  const qreal ratio = widget->devicePixelRatio();
  if (ratio == 1.0) return point;
  const QPoint origin = ScreenOrigin(widget);
  // The inverse of ScreenPixels: (2120, 100) there becomes (2020, 50) again.
  return (QPointF(point - origin) / ratio).toPoint() + origin;
}

QAccessibleInterface* ChildAtScreenPixels(const QAccessibleInterface* parent, QPoint point) {
  // Runs backwards because later children normally lie above earlier ones, so the first hit is the
  // topmost.
  for (int i = parent->childCount() - 1; i >= 0; --i) {
    QAccessibleInterface* child = parent->child(i);
    const auto* widget = child ? qobject_cast<const QWidget*>(child->object()) : nullptr;
    // Child windows are skipped; a hidden child has an empty rectangle, which contains no point.
    if (widget && !widget->isWindow() && ScreenPixels(widget).contains(point)) return child;
  }
  return nullptr;
}

}  // namespace quintaro::dialogs
