// SPDX-License-Identifier: MIT
// Commands in the order the player gave them: a command that opens a modal window runs
// from the event loop, once whoever asked for it (a click, a key, a menu entry, a screen
// reader's press) has returned, and until it has run no other input is acted on.
#pragma once

#include <QObject>
#include <functional>

namespace quintaro {

class CommandGate : public QObject {
  Q_OBJECT

 public:
  explicit CommandGate(QObject* parent = nullptr);
  ~CommandGate() override;

  // Runs `command` from the event loop. From now until it has returned, the player's
  // mouse, keys and menu shortcuts reach nothing but the modal windows it opens, and
  // another command is refused: input that the window system hands over in one burst
  // (a busy machine) cannot act before the window its command asked for, and no second
  // modal window opens over the first. Returns false, and drops `command`, while an
  // earlier one still waits or runs.
  bool Run(std::function<void()> command);

  // A command waits or runs.
  bool holding() const { return m_holding; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool m_holding = false;
};

}  // namespace quintaro
