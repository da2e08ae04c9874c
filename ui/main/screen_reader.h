// SPDX-License-Identifier: MIT
// What the game window tells a screen reader beyond what Qt's own widgets say: a spoken
// line for each step of the game, the total with the game's progress and the line points
// with their values, and no stale or meaningless objects in the tree.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

#include "form1_controls.h"

class QAccessibleInterface;

namespace quintaro {

class GameController;
struct PlacedRoll;

// The status bar's notification: a reader speaks its text each time it is raised, without
// the player going to look and without naming its role. It takes no room on screen.
class Announcer : public QWidget {
  Q_OBJECT

 public:
  explicit Announcer(QWidget* statusBar);
  const QString& message() const { return m_message; }
  void Announce(const QString& message);

 private:
  QString m_message;
};

// Tells a screen reader what happened, from the controller's events: the roll once it is
// shown, each placement with the lines it completed, the end of a round and a new game,
// each fact once. The total reads with the progress of the game.
class ScreenReaderFeed : public QObject {
  Q_OBJECT

 public:
  ScreenReaderFeed(const Form1Controls& controls, GameController& controller, QObject* parent);

  // The last line spoken, for tests.
  QString lastAnnouncement() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnNewGame();
  void OnRollReady(int roll);
  void OnRollPlaced(const PlacedRoll& placed);
  void OnRoundEnded(int total, int rank);
  void ShowProgress(int total, int spotsLeft);
  // Every spoken line goes through here: a toolkit that offers an announcement event of
  // its own would take the place of the status bar's notification here alone.
  void Say(const QString& text);
  QLabel* LineLabel(bool isRow, int number) const {
    return isRow ? m_c.rowLabels[number - 1] : m_c.columnLabels[number - 1];
  }

  Form1Controls m_c;
  Announcer* m_announcer;
  std::array<int, 2> m_dice{};
  // What the last placement of a round said, until the round's end completes it.
  QString m_lastPlacement;
};

// The accessible objects behind ScreenReaderFeed's controls; installed once by
// InstallControlAccessibility.
QAccessibleInterface* ScreenReaderAccessibilityFactory(const QString& className, QObject* object);

}  // namespace quintaro
