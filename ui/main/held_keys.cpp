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
  bool repeat = key->isAutoRepeat();
  if (!repeat && type == QEvent::KeyRelease) {
    m_releasedKey = key->key();
    m_releasedTime = key->timestamp();
    return QObject::eventFilter(watched, event);
  }
  // On X11 a held key repeats as a release and a press that share one time stamp; the
  // toolkit marks them as repeats only when it finds the press already queued behind the
  // release, and now and then it does not (Qt 6.4 and 6.8 alike; the desktop tests press and
  // hold keys on both). No player releases and presses a key within the same millisecond, so
  // such a press right after its release is a repeat all the same.
  const bool unmarked = !repeat && key->timestamp() != 0 && key->key() == m_releasedKey &&
                        key->timestamp() == m_releasedTime;
  if (key->key() != m_releasedKey || (type == QEvent::KeyPress && !unmarked)) m_releasedKey = 0;
  if (!repeat && !unmarked) {
    // The player's own press. (The same event may pass here twice, for the window and then
    // for the control: noting it is the same both times.)
    if (type == QEvent::KeyPress) m_downIn.insert(key->key(), KeyTarget());
    return QObject::eventFilter(watched, event);
  }
  const auto downIn = m_downIn.constFind(key->key());
  if (downIn != m_downIn.constEnd() && downIn.value() == KeyTarget()) {
    if (!unmarked || type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    // Delivered as the repeat it is, so that a control acts on it as on any other repeat.
    QKeyEvent marked(type, key->key(), key->modifiers(), key->nativeScanCode(),
                     key->nativeVirtualKey(), key->nativeModifiers(), key->text(), true,
                     key->count(), key->device());
    marked.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(watched, &marked);
    key->setAccepted(marked.isAccepted());
    return true;
  }
  // Down before this window or menu opened (or down before the game saw it): nothing
  // until it is released and pressed again. Taken as a plain key, so it is no shortcut.
  if (type == QEvent::ShortcutOverride) event->accept();
  return true;
}

}  // namespace quintaro
