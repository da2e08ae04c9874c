// SPDX-License-Identifier: MIT
#include "held_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quintaro {

namespace {

// Where keys go now: an open menu, else the modal window on top, else the active window.
QWidget* KeyTarget() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

HeldKeys::~HeldKeys() {
  if (qApp) qApp->removeEventFilter(this);
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (!key->isAutoRepeat()) {
    // The window system marks the repeats of a held key; a press and a release that are
    // not repeats are the player's own. (The same event may pass here twice, for the
    // window and then for the control: noting it is the same both times.)
    if (type == QEvent::KeyPress) m_downIn.insert(key->key(), KeyTarget());
    if (type == QEvent::KeyRelease) m_downIn.remove(key->key());
    return QObject::eventFilter(watched, event);
  }
  const auto downIn = m_downIn.constFind(key->key());
  if (downIn != m_downIn.constEnd() && downIn.value() == KeyTarget())
    return QObject::eventFilter(watched, event);
  // Down before this window or menu opened (or down before the game saw it): nothing
  // until it is released and pressed again. Taken as a plain key, so it is no shortcut.
  if (type == QEvent::ShortcutOverride) event->accept();
  return true;
}

}  // namespace quintaro
