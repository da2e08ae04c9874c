// SPDX-License-Identifier: MIT
#include "keyboard_play.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include "controls.h"
#include "game_controller.h"

namespace quintaro {

KeyboardPlay::KeyboardPlay(const Form1Controls& controls, GameController& controller, QWidget* client)
    : QObject(client),
      m_c(controls),
      m_controller(controller),
      m_client(client),
      m_menuBar(static_cast<QMainWindow*>(client->window())->menuBar()) {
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
  connect(&m_controller, &GameController::NewGameStarted, this, &KeyboardPlay::StartNewGame);
  connect(qApp, &QApplication::focusChanged, this, &KeyboardPlay::FocusChanged);
}

void KeyboardPlay::StartNewGame() {
  // A roll from the roll picture in a new game goes to its first empty spot, whatever spot
  // had the focus in the game before.
  m_lastSpot = nullptr;
  AfterUpdate();
}

void KeyboardPlay::FocusChanged(QWidget* old, QWidget* now) {
  QWidget* bar = m_menuBar;
  if (bar && now == bar && old && old != bar && old->window() == m_client->window()) {
    m_beforeMenu = old;
    m_framedBeforeMenu = PictureControl::focusFrameShown();
  } else if (bar && old == bar && now && now == m_beforeMenu) {
    // Back from the menus with nothing chosen: the arrows that moved through them were no
    // keyboard use on the board.
    m_beforeMenu = nullptr;
    PictureControl::setFocusFrameShown(m_framedBeforeMenu);
  }
}

void KeyboardPlay::LeaveMenuBar() {
  // The menu bar keeps the focus after Escape has closed its menus when a second menu was
  // opened from it by its access key (Alt+G, Escape, Alt+H, Escape, Escape): no control has
  // the focus then, and the keys act on nothing. Once no menu is open or highlighted, the
  // focus goes back to the control that had it, with its frame as it was.
  QMenuBar* bar = m_menuBar;
  if (!bar || QApplication::focusWidget() != bar || bar->activeAction() || QApplication::activePopupWidget())
    return;
  if (m_beforeMenu && m_beforeMenu->isVisible() && m_beforeMenu->isEnabled()) {
    m_beforeMenu->setFocus(Qt::MenuBarFocusReason);
  } else {
    // The roll picture is hidden by a roll made meanwhile from the menus or their shortcut:
    // the focus goes where a roll from the picture sends it, once the roll has been shown.
    const bool rolled = m_beforeMenu == m_c.image1 && m_controller.state().roll != 0;
    m_beforeMenu = nullptr;
    PictureControl::setFocusFrameShown(m_framedBeforeMenu);
    m_client->setFocus(Qt::MenuBarFocusReason);
    if (rolled) {
      m_focusWaitsForRoll = true;
      AfterUpdate();
    }
  }
}

bool KeyboardPlay::eventFilter(QObject* watched, QEvent* event) {
  NoteInput(watched, event);
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::Hide) && m_beforeMenu &&
      (watched == m_menuBar || qobject_cast<QMenu*>(watched)))
    // Looked at once the menu bar has handled the key, or the menu has closed.
    QTimer::singleShot(0, this, &KeyboardPlay::LeaveMenuBar);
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
        // A window or a menu giving the focus back is no move to the spot: a new game's
        // forgotten spot is not brought back by the question's window closing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason)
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
    // The spot it is on counts, also one that kept the focus from the game before.
    int at = -1;
    for (int i = 0; i < 25; ++i)
      if (m_c.spots[i / 5][i % 5] == focused) at = i;
    if (m_controller.state().roll == 0 || at < 0 || empty(at)) return;
    last = at;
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
