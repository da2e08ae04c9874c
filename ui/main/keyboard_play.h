// SPDX-License-Identifier: MIT
// Playing the game window without a mouse: the focus order, the arrow keys on the board,
// where the focus goes once a roll is shown, and when the focus frame is drawn.
#pragma once

#include <QObject>
#include <QPointer>

#include "form1_controls.h"

class QMenuBar;
class QWidget;

namespace quintaro {

class GameController;

class KeyboardPlay : public QObject {
  Q_OBJECT

 public:
  // `client` is the window's central area, the parent of every control; this lives as
  // long as it does.
  KeyboardPlay(const Form1Controls& controls, GameController& controller, QWidget* client);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveOnBoard(int row, int column, int key);
  void AfterUpdate();
  void NoteInput(QObject* watched, QEvent* event);
  void StartNewGame();
  void FocusChanged(QWidget* old, QWidget* now);
  void LeaveMenuBar();

  Form1Controls m_c;
  GameController& m_controller;
  QWidget* m_client;
  QPointer<QMenuBar> m_menuBar;
  PictureControl* m_lastSpot = nullptr;
  // The roll picture had the focus when it went away for a roll; the focus waits on the
  // board's background until the roll is shown.
  bool m_focusWaitsForRoll = false;
  // The control that had the focus when the menu bar took it, and whether its frame showed.
  QPointer<QWidget> m_beforeMenu;
  bool m_framedBeforeMenu = false;
};

}  // namespace quintaro
