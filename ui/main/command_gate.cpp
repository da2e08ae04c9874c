// SPDX-License-Identifier: MIT
#include "command_gate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QInputEvent>
#include <QWidget>
#include <QWindow>

namespace quintaro {

namespace {

bool IsKey(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

bool IsPlayerInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// What goes down, and so could answer a window: a key (and the shortcut it may be), a
// button, a touch.
bool IsPress(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::ShortcutOverride ||
         type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::TouchBegin || type == QEvent::TabletPress || type == QEvent::ContextMenu;
}

qint64 Now() {
  static const QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return started.elapsed();
}

}  // namespace

CommandGate::CommandGate(QObject* parent) : QObject(parent) {
  // Always watching, for the time stamps.
  qApp->installEventFilter(this);
}

CommandGate::~CommandGate() {
  if (qApp) qApp->removeEventFilter(this);
}

bool CommandGate::Run(std::function<void()> command) {
  if (m_holding) return false;
  m_holding = true;
  m_shownWindow = nullptr;
  // Installed again, so last, so looked at first: the input held back reaches no other
  // filter either, and counts as nothing the player did.
  qApp->installEventFilter(this);
  QMetaObject::invokeMethod(
      this,
      [this, command = std::move(command)] {
        command();
        m_holding = false;
        m_shownWindow = nullptr;
      },
      Qt::QueuedConnection);
  return true;
}

bool CommandGate::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Expose && m_holding) {
    // A modal window is on screen once it is exposed (and so drawn). Input the window
    // system sends in order: whatever was pressed before this reached the game before it.
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = qobject_cast<QWindow*>(watched);
    if (window && modal && modal->windowHandle() == window && window->isExposed() &&
        m_shownWindow != window)
      NoteShown(window);
    return QObject::eventFilter(watched, event);
  }
  if (!event->isInputEvent()) {
    if (m_holding && type == QEvent::Shortcut && !m_shownWindow) return true;
    return QObject::eventFilter(watched, event);
  }
  const bool held = m_holding && IsPlayerInput(type) && Held(event);
  // Every kind of input event, moves included, keeps the mapping of the clocks fresh.
  if (const quint64 at = static_cast<QInputEvent*>(event)->timestamp(); at != 0)
    (IsKey(type) ? m_lastKey : m_lastPointer) = Stamp{at, Now()};
  if (!held) return QObject::eventFilter(watched, event);
  // Taken as the focused control's own key, so that it becomes no shortcut either.
  if (type == QEvent::ShortcutOverride) event->accept();
  return true;
}

bool CommandGate::Held(QEvent* event) {
  // Until the window the command opens is on screen: everything.
  QWidget* modal = QApplication::activeModalWidget();
  QWindow* window = modal ? modal->windowHandle() : nullptr;
  if (!window || !window->isExposed()) return true;
  // A window exposed before it became the modal one was never noted: it is on screen from
  // now, so that no window ever stays deaf to the player.
  if (window != m_shownWindow) NoteShown(window);
  // Then a press stamped before it came there: typed ahead, and only now taken from the
  // queue. Time stamps on another clock (a synthetic event) are not judged.
  const quint64 at = static_cast<QInputEvent*>(event)->timestamp();
  if (!IsPress(event->type()) || at == 0) return false;
  const Shown& shown = IsKey(event->type()) ? m_keysShown : m_pointerShown;
  return at >= shown.from && at < shown.until;
}

void CommandGate::NoteShown(QWindow* window) {
  m_shownWindow = window;
  const qint64 now = Now();
  const auto shown = [now](const Stamp& last) {
    return last.at == 0 ? Shown{} : Shown{last.at, last.at + quint64(now - last.seen)};
  };
  m_keysShown = shown(m_lastKey);
  m_pointerShown = shown(m_lastPointer);
}

}  // namespace quintaro
