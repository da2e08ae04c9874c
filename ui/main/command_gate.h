// SPDX-License-Identifier: MIT
// Commands in the order the player gave them: a command that opens a modal window runs
// from the event loop, once whoever asked for it (a click, a key, a menu entry, a screen
// reader's press) has returned, and until the window it opens is on screen no other input
// is acted on; a press made before that never acts in it.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWindow;

namespace quintaro {

class CommandGate : public QObject {
  Q_OBJECT

 public:
  explicit CommandGate(QObject* parent = nullptr);
  ~CommandGate() override;

  // Runs `command` from the event loop. From now until it has returned, the player's
  // mouse, keys and menu shortcuts reach nothing but the modal windows it opens, each
  // only once it is on screen, and only with a press made after it came on screen: input
  // that the window system hands over in one burst (a busy machine), or a key typed ahead
  // while the window was still on its way, cannot act in the window its command asked for,
  // and no second modal window opens over the first. Returns false, and drops `command`,
  // while an earlier one still waits or runs.
  bool Run(std::function<void()> command);

  // A command waits or runs.
  bool holding() const { return m_holding; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window system stamps each input event with the time it happened, on a clock of its
  // own (the X server's milliseconds). The last event of a kind seen, with the game's clock
  // when it was seen, maps that clock onto the game's: a press stamped before the moment a
  // window came on screen was made before it.
  struct Stamp {
    quint64 at = 0;     // the window system's time stamp; 0: none seen
    qint64 seen = 0;    // the game's clock, in milliseconds, when it was seen
  };
  struct Shown {
    quint64 from = 0;   // the last stamp seen before the window came on screen
    quint64 until = 0;  // the moment it came on screen, on the same clock
  };

  bool Held(QEvent* event);
  void NoteShown(QWindow* window);

  bool m_holding = false;
  Stamp m_lastKey, m_lastPointer;
  // The modal window on screen, and when it came there for keys and for the pointer.
  QPointer<QWindow> m_shownWindow;
  Shown m_keysShown, m_pointerShown;
};

}  // namespace quintaro
