// SPDX-License-Identifier: MIT
#include "keyboard_play.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "controls.h"
#include "game_controller.h"

namespace quintaro {

KeyboardPlay::KeyboardPlay(const Form1Controls& controls, GameController& controller, QWidget* client)
    : QObject(client), m_c(controls), m_controller(controller), m_client(client) {
  // Tab runs through the roll picture, the spots row by row, and the New Game picture;
  // Tab skips the roll picture while it is hidden.
  QWidget* previous = m_c.image1;
  for (const auto& row : m_c.spots)
    for (PictureControl* spot : row) {
      QWidget::setTabOrder(previous, spot);
      previous = spot;
    }
  QWidget::setTabOrder(previous, m_c.newGame);
  // One filter on the whole program sees the keys, the mouse and the focus of every control.
  qApp->installEventFilter(this);
  // The focus moves on once the roll is shown, or when a new game took the roll away.
  connect(&m_controller, &GameController::RollReady, this, &KeyboardPlay::AfterUpdate);
  connect(&m_controller, &GameController::NewGameStarted, this, &KeyboardPlay::AfterUpdate);
}

bool KeyboardPlay::eventFilter(QObject* watched, QEvent* event) {
  NoteInput(watched, event);
  if (watched == m_c.image1 && event->type() == QEvent::Hide && m_c.image1->hasFocus()) {
    // Left alone, the focus would jump to the next spot at once and a reader would name
    // it while the dice are still rolling.
    m_focusWaitsForRoll = true;
    m_client->setFocus(Qt::OtherFocusReason);
    return false;
  }
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) {
      if (watched != m_c.spots[r - 1][c - 1]) continue;
      if (event->type() == QEvent::FocusIn) {
        m_lastSpot = m_c.spots[r - 1][c - 1];
        m_focusWaitsForRoll = false;
      } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
          MoveOnBoard(r, c, key);
          return true;
        }
      }
      return false;
    }
  return false;
}

void KeyboardPlay::MoveOnBoard(int row, int column, int key) {
  // The edges stop the focus; it does not wrap to the other side.
  if (key == Qt::Key_Left) column = std::max(1, column - 1);
  if (key == Qt::Key_Right) column = std::min(5, column + 1);
  if (key == Qt::Key_Up) row = std::max(1, row - 1);
  if (key == Qt::Key_Down) row = std::min(5, row + 1);
  m_c.spots[row - 1][column - 1]->setFocus(Qt::TabFocusReason);
}

void KeyboardPlay::AfterUpdate() {
  if (m_controller.isRevealing()) return;
  const Board& board = m_controller.state().board;
  const auto empty = [&](int i) { return board.At(i / 5 + 1, i % 5 + 1) == 0; };
  int last = 0;  // the spot that last had the focus, in reading order
  for (int i = 0; i < 25; ++i)
    if (m_c.spots[i / 5][i % 5] == m_lastSpot) last = i;
  QWidget* focused = m_client->window()->focusWidget();
  if (!m_focusWaitsForRoll) {
    // A roll by its shortcut or menu entry leaves the focus where it was, unless that is a
    // filled spot, where Space would place nothing: then it moves on as from the roll picture.
    if (m_controller.state().roll == 0 || !m_lastSpot || focused != m_lastSpot || empty(last)) return;
  } else {
    m_focusWaitsForRoll = false;
    // Only while the focus still waits where it was put: the player may have moved it.
    if (focused != m_client) return;
    if (m_controller.state().roll == 0) {
      // The roll went with a new game before it was shown: back to the roll picture.
      if (m_c.image1->isVisible()) m_c.image1->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // The spot that last had the focus if it is still empty, else the next empty one in
  // reading order from it, round to the first spot after the last.
  for (int step = 0; step < 25; ++step) {
    const int i = (last + step) % 25;
    if (empty(i)) {
      m_c.spots[i / 5][i % 5]->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void KeyboardPlay::NoteInput(QObject* watched, QEvent* event) {
  // "Focus visible": a key that moves the focus (Tab, Shift+Tab, an arrow) or presses the
  // focused control (Space, Enter) shows the frame; a mouse button pressed anywhere in the
  // window hides it. Menu shortcuts and other keys leave it as it is, so a player who
  // plays with the mouse and the shortcuts sees the board exactly as designed.
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress) return;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != m_client->window()) return;
  if (type == QEvent::MouseButtonPress) {
    PictureControl::setFocusFrameShown(false);
    return;
  }
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      PictureControl::setFocusFrameShown(true);
      return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (qobject_cast<PictureControl*>(widget) && widget->hasFocus())
        PictureControl::setFocusFrameShown(true);
      return;
    default:
      return;
  }
}

}  // namespace quintaro
