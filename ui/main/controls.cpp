// SPDX-License-Identifier: MIT
#include "controls.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "screen_reader.h"
#include "ui/dialogs/screen_pixels.h"
#include "ui/style.h"

namespace quintaro {

namespace {
// Draws the pictures and straight lines of the game window and presents the pictures to assistive
// tools. The mouse, Space or Enter, and a screen reader's press all end in click(), which decides
// whether clicked() is emitted. This one flag is shared by all picture controls and tells the
// focused one whether to draw its frame. The press action reaches screen readers through the
// factory that InstallControlAccessibility registers.
bool g_focusFrameShown = false;
}  // namespace

bool PictureControl::focusFrameShown() { return g_focusFrameShown; }

void PictureControl::setFocusFrameShown(bool shown) {
  if (g_focusFrameShown == shown) return;
  g_focusFrameShown = shown;
  // Only the focused picture ever draws the frame, so it alone needs repainting; the cast gives
  // null when the focus is on another kind of widget.
  if (auto* focused = qobject_cast<PictureControl*>(QApplication::focusWidget())) focused->update();
}

PictureControl::PictureControl(pictures::Picture picture, bool clickable, QWidget* parent)
    : QWidget(parent), m_picture(picture), m_clickable(clickable) {
  setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  if (!clickable) setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureControl::setPicture(pictures::Picture picture) {
  if (picture == m_picture) return;
  m_picture = picture;
  update();
}

void PictureControl::click() {
  // Checked at the moment of the click, because a screen reader's press arrives queued and the
  // control may have been hidden or disabled since.
  if (m_clickable && isVisible() && isEnabled()) Q_EMIT clicked();
}

void PictureControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, pictures::Render(m_picture, size(), devicePixelRatioF()));
  if (hasFocus() && g_focusFrameShown) style::PaintFocusFrame(painter, QRectF(rect()));
}

void PictureControl::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      // A held key clicks once: its repeats are accepted, so they do not travel on to the parent,
      // but do nothing.
      if (!event->isAutoRepeat()) click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void PictureControl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void PictureControl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// Qt's default double-click handler calls this too, so the second of two quick clicks also counts.
void PictureControl::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void PictureControl::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = m_pressed;
  // Cleared before click(), whose receivers may run for long, so no old press is left over for a
  // later release.
  m_pressed = false;
  event->accept();
  if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    click();
}

LineControl::LineControl(QColor color, int widthPixels, QWidget* parent)
    : QWidget(parent), m_color(color), m_width(widthPixels) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void LineControl::setEnds(QPoint from, QPoint to) {
  m_from = from;
  m_to = to;
  const int half = m_width / 2;
  // Only horizontal and vertical lines occur; the band is the line's length by its width.
  const QRect band = QRect(from, to).normalized();
  // A QRect made from two points includes both, so its width is one more than the line's length.
  // From (0, 376) to (408, 376) with width 4, the band is 409 wide and the widget gets (0, 374,
  // 408, 4). A line of no length still gets one pixel.
  if (from.y() == to.y())
    setGeometry(band.left(), from.y() - half, std::max(band.width() - 1, 1), m_width);
  else
    setGeometry(from.x() - half, band.top(), m_width, std::max(band.height() - 1, 1));
}

void LineControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_color);
}

namespace {

class PictureControlAccessible : public QAccessibleWidget {
 public:
  explicit PictureControlAccessible(PictureControl* control)
      : QAccessibleWidget(control, control->isClickable() ? QAccessible::Button
                                                          : QAccessible::Graphic) {}

  QStringList actionNames() const override {
    return control()->isClickable() ? QStringList{pressAction()} : QStringList{};
  }

  // The control is the receiver of the queued call, so Qt drops the call if the control is
  // destroyed first.
  void doAction(const QString& actionName) override {
    // The screen reader's call is answered only when this returns; a click can open a
    // modal window that runs until the player closes it, so the click comes afterwards.
    if (actionName == pressAction())
      QMetaObject::invokeMethod(control(), &PictureControl::click, Qt::QueuedConnection);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  QRect rect() const override { return dialogs::ScreenPixels(widget()); }

 private:
  PictureControl* control() const { return static_cast<PictureControl*>(widget()); }
};

QAccessibleInterface* ControlAccessibilityFactory(const QString& className, QObject* object) {
  // The name must match the class name with its namespace as Qt's meta-object reports it; for
  // other objects the null result lets Qt ask elsewhere.
  if (className == QLatin1String("quintaro::PictureControl") && object && object->isWidgetType())
    return new PictureControlAccessible(static_cast<PictureControl*>(object));
  return nullptr;
}

}  // namespace

void InstallControlAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(ControlAccessibilityFactory);
  QAccessible::installFactory(ScreenReaderAccessibilityFactory);
}

}  // namespace quintaro
