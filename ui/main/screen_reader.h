// SPDX-License-Identifier: MIT
// What the game window tells a screen reader beyond what Qt's own widgets say: a spoken
// line for each step of the game, the roll on every spot while it waits, the total and the
// line points with what they are, and no stale or meaningless objects in the tree.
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

class ScreenReaderFeed : public QObject {
  Q_OBJECT

 public:
  ScreenReaderFeed(const Form1Controls& controls, GameController& controller, QObject* parent);

  // The last line spoken, for tests.
  QString lastAnnouncement() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Seen {
    std::array<int, 25> board{};
    bool die1 = false, die2 = false;
    int waiting = 0;  // the roll waiting to be placed, once it is shown
    std::array<bool, 10> lines{};
    QString total, status;
  };
  Seen Look() const;
  void AfterUpdate();
  QLabel* LineLabel(int i) const { return i < 5 ? m_c.rowLabels[i] : m_c.columnLabels[i - 5]; }

  Form1Controls m_c;
  GameController& m_controller;
  Announcer* m_announcer;
  Seen m_seen;
};

// The accessible objects behind ScreenReaderFeed's controls; installed once by
// InstallControlAccessibility.
QAccessibleInterface* ScreenReaderAccessibilityFactory(const QString& className, QObject* object);

}  // namespace quintaro
