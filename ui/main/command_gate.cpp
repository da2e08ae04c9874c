// SPDX-License-Identifier: MIT
#include "command_gate.h"

#include <QApplication>
#include <QEvent>

namespace quintaro {

namespace {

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

}  // namespace

CommandGate::CommandGate(QObject* parent) : QObject(parent) {}

CommandGate::~CommandGate() {
  if (qApp) qApp->removeEventFilter(this);
}

bool CommandGate::Run(std::function<void()> command) {
  if (m_holding) return false;
  m_holding = true;
  // Installed last, so looked at first: the input held back reaches no other filter
  // either, and counts as nothing the player did.
  qApp->installEventFilter(this);
  QMetaObject::invokeMethod(
      this,
      [this, command = std::move(command)] {
        command();
        m_holding = false;
        qApp->removeEventFilter(this);
      },
      Qt::QueuedConnection);
  return true;
}

bool CommandGate::eventFilter(QObject* watched, QEvent* event) {
  // Once the window is open, Qt's own modality sends the input to it and keeps it from
  // every other window.
  if (!m_holding || !IsPlayerInput(event->type()) || QApplication::activeModalWidget())
    return QObject::eventFilter(watched, event);
  // Taken as the focused control's own key, so that it becomes no shortcut either.
  if (event->type() == QEvent::ShortcutOverride) event->accept();
  return true;
}

}  // namespace quintaro
