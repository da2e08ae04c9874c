// SPDX-License-Identifier: MIT
// Input as the window system delivers it: to the window that has it, through the toolkit's
// shortcuts and modality, without running the event loop in between. A burst of such input
// is what a held-up game receives once it turns its event loop again: everything the
// window system queued meanwhile, before anything the first input left for the loop.
#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace quintaro::testing {

namespace detail {
// Far enough apart that no two clicks make a double click, on a clock that runs at least as
// fast as the real one, as the window system's does: the game judges by the stamp whether a
// click came after the window it lands in was on screen.
inline int g_mouseTime = 0;
inline int NextMouseTime() {
  static QElapsedTimer sinceLast;
  g_mouseTime += 1000 + int(sinceLast.isValid() ? sinceLast.restart() : 0);
  if (!sinceLast.isValid()) sinceLast.start();
  return g_mouseTime;
}
// The key last released, not as a repeat.
inline int g_lastReleased = 0;
}  // namespace detail

// A left click in the middle of `w`, delivered to its window.
inline void WindowClick(QWidget* w) {
  QWindow* window = w->window()->windowHandle();
  const QPointF local = w->mapTo(w->window(), QPointF(w->rect().center()));
  const QPointF global = w->mapToGlobal(QPointF(w->rect().center()));
  qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                      Qt::NoModifier, detail::NextMouseTime());
  qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      Qt::NoModifier, detail::g_mouseTime += 10);
}

// The window that keys go to: the focused one.
inline QWindow* KeyWindow() { return QGuiApplication::focusWindow(); }

// One key event to the focused window; `autoRepeat` marks the events a held key repeats.
inline void WindowKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      bool autoRepeat = false) {
  QString text;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
  else if (key == Qt::Key_Space) text = QStringLiteral(" ");
  // The toolkit stamps these with the milliseconds since it started, and a release and a
  // press of one key within the same millisecond are what a held key's repeat is, so the
  // player's own press comes a moment after the release, as it always does.
  if (type == QEvent::KeyPress && !autoRepeat && detail::g_lastReleased == key) QTest::qSleep(2);
  detail::g_lastReleased = type == QEvent::KeyRelease && !autoRepeat ? int(key) : 0;
  qt_handleKeyEvent(KeyWindow(), type, key, modifiers, text, autoRepeat);
}

// A key pressed and released at once.
inline void WindowKeyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  WindowKey(QEvent::KeyPress, key, modifiers);
  WindowKey(QEvent::KeyRelease, key, modifiers);
}

// What the window system sends while a key stays down: a release and a press, both marked
// as repeats, `times` over. (On X11 the toolkit now and then leaves a pair unmarked; the
// keyboard tests send such pairs themselves.)
inline void WindowKeyRepeats(Qt::Key key, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (int i = 0; i < times; ++i) {
    WindowKey(QEvent::KeyRelease, key, modifiers, true);
    WindowKey(QEvent::KeyPress, key, modifiers, true);
  }
}

}  // namespace quintaro::testing
