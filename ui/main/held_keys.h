// SPDX-License-Identifier: MIT
// A held key repeats only where it went down: its auto-repeat never answers a window
// that opened while it was down, nor chooses an entry of a menu that opened meanwhile.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace quintaro {

class HeldKeys : public QObject {
  Q_OBJECT

 public:
  // Watches the keys of the whole program; lives as long as `parent`.
  explicit HeldKeys(QObject* parent);
  ~HeldKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Each key, with the window (a menu, a modal window or the active window) in which it
  // last went down.
  QHash<int, QPointer<QWidget>> m_downIn;
  // The key event just before, when it was a release not marked as a repeat.
  int m_releasedKey = 0;
  quint64 m_releasedTime = 0;
};

}  // namespace quintaro
