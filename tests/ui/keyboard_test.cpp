// SPDX-License-Identifier: MIT
// The game window played without a mouse: the focus order, the arrow keys, Space and Enter,
// where the focus goes once a roll is shown, the focus frame, what a screen reader is told,
// and commands that return before the window they open.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "engine/scoring.h"
#include "tests/support/fakes.h"
#include "tests/support/game_window.h"
#include "tests/support/modal.h"
#include "tests/support/window_input.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"
#include "ui/main/screen_reader.h"

using namespace quintaro;
using namespace quintaro::testing;

namespace {

const QString kPrompt = QStringLiteral("Select A Location for the Roll on the Grid");

// Looks at every event of the program, as a filter that takes none.
class EventSpy : public QObject {
 public:
  explicit EventSpy(std::function<void(QObject*, QEvent*)> look) : m_look(std::move(look)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    m_look(watched, event);
    return false;
  }

 private:
  std::function<void(QObject*, QEvent*)> m_look;
};

class KeyboardTest : public QObject {
  Q_OBJECT

 private:
  GameWindow m_game;

  const Form1Controls& c() const { return m_game.c(); }
  QWidget* Focused() const { return m_game.window->focusWidget(); }
  QString FocusedName() const { return Focused() ? Focused()->objectName() : QString(); }

  // A key as the keyboard delivers it: to the window, which hands it to the focused control
  // or to a shortcut.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(m_game.window->windowHandle(), key, modifiers);
  }
  // The same key sent straight to the focused control, without running the event loop
  // afterwards as the above does: what the key's handler did before it returned.
  void KeyOnly(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused() ? Focused() : m_game.window.get(), key, modifiers);
  }

  // A key among the menus, as the keyboard delivers it. The offscreen platform gives the keys
  // to no window once a menu has closed; a desktop gives them back to the game window.
  void MenuKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    WindowKeyClick(key, modifiers);
    QTest::qWait(10);
    if (!QGuiApplication::focusWindow()) {
      m_game.window->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));
    }
  }

  void Focus(const QString& name) {
    m_game.window->findChild<QWidget*>(name)->setFocus(Qt::TabFocusReason);
    QCOMPARE(FocusedName(), name);
  }

  QImage Shot(QWidget* w) const { return w->grab().toImage(); }

  // One turn played with the mouse, or with Ctrl+R and a look at New Game (Ctrl+N, No) and
  // How To Play (F1) in the middle; the game window's picture at each step.
  void PlayOneTurn(bool shortcuts, QList<QImage>* shots) {
    QWidget* client = m_game.window->centralWidget();
    m_game.random.QueueDice(3, 4);
    QSignalSpy ready(&m_game.controller(), &GameController::RollReady);
    if (shortcuts) Key(Qt::Key_R, Qt::ControlModifier);
    else QTest::mouseClick(c().image1, Qt::LeftButton);
    QVERIFY(c().rolled1->isVisible() && !c().rolled2->isVisible());
    *shots << Shot(client);
    QVERIFY(!ready.isEmpty() || ready.wait(kEventTimeoutMs));
    *shots << Shot(client);
    if (shortcuts) {
      AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click(); });
      Key(Qt::Key_N, Qt::ControlModifier);
      QVERIFY(WaitForAnswers());
      *shots << Shot(client);
      // The offscreen platform gives the focus back to no window when a modal one closes.
      m_game.window->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));
      AnswerNextModal([](QWidget*) {});
      Key(Qt::Key_F1);
      QVERIFY(WaitForAnswers());
      m_game.window->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));
    } else {
      *shots << Shot(client);
    }
    *shots << Shot(client);
    QTest::mouseClick(c().spots[1][2], Qt::LeftButton);
    *shots << Shot(client);
  }

 private Q_SLOTS:
  void initTestCase() { InstallControlAccessibility(); }

  void init() { OpenWindow(std::chrono::milliseconds(1)); }

  void OpenWindow(std::chrono::milliseconds revealPause) {
    PictureControl::setFocusFrameShown(false);
    m_game.Open(revealPause);
    QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));
  }

  // Rolls these dice with a key and waits until the roll is shown.
  void RollByKey(int die1, int die2, Qt::Key key = Qt::Key_R, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QVERIFY(m_game.Roll(die1, die2, [&] { Key(key, modifiers); }));
    QCOMPARE(c().statusPanel->text(), kPrompt);
  }

  void cleanup() {
    QVERIFY(WaitForAnswers());
    QVERIFY2(NoModalLeftOver(), "a modal window the test waited for never opened");
    m_game.Close();
  }

  // The window opens with the focus on the roll picture; Tab and Shift+Tab run through the
  // roll picture, the spots row by row and the New Game picture; the arrows move between
  // spots and stop at the edges; the hidden roll picture is skipped.
  void focusMoves_data() {
    QTest::addColumn<bool>("rollWaits");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    auto row = [](const char* name, bool waits, const char* from, Qt::Key key, const char* to) {
      QTest::newRow(name) << waits << from << int(key) << to;
    };
    row("tab from the roll picture", false, "Image1", Qt::Key_Tab, "img1_1");
    row("tab along a row", false, "img1_3", Qt::Key_Tab, "img1_4");
    row("tab to the next row", false, "img1_5", Qt::Key_Tab, "img2_1");
    row("tab from the last spot", false, "img5_5", Qt::Key_Tab, "imgNewGame");
    row("tab from New Game wraps", false, "imgNewGame", Qt::Key_Tab, "Image1");
    row("shift+tab back to the roll picture", false, "img1_1", Qt::Key_Backtab, "Image1");
    row("shift+tab to the row above", false, "img3_1", Qt::Key_Backtab, "img2_5");
    row("tab skips the hidden roll picture", true, "imgNewGame", Qt::Key_Tab, "img1_1");
    row("shift+tab skips it too", true, "img1_1", Qt::Key_Backtab, "imgNewGame");
    row("left", false, "img3_3", Qt::Key_Left, "img3_2");
    row("right", false, "img3_3", Qt::Key_Right, "img3_4");
    row("up", false, "img3_3", Qt::Key_Up, "img2_3");
    row("down", false, "img3_3", Qt::Key_Down, "img4_3");
    row("left edge stops", false, "img3_1", Qt::Key_Left, "img3_1");
    row("right edge stops", false, "img3_5", Qt::Key_Right, "img3_5");
    row("top edge stops", false, "img1_4", Qt::Key_Up, "img1_4");
    row("bottom edge stops", false, "img5_2", Qt::Key_Down, "img5_2");
    row("corner stops", false, "img5_5", Qt::Key_Down, "img5_5");
    row("arrows while a roll waits", true, "img2_2", Qt::Key_Right, "img2_3");
  }
  void focusMoves() {
    QFETCH(bool, rollWaits);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    QCOMPARE(FocusedName(), QStringLiteral("Image1"));
    if (rollWaits) RollByKey(1, 2);
    Focus(from);
    Key(static_cast<Qt::Key>(key));
    QCOMPARE(FocusedName(), to);
  }

  // A whole game with keys alone, delivered to the real window, every step checked against
  // the engine: Space on the roll picture, Ctrl+R, the arrows to the spot, Space or Enter
  // to place; the end opens the High Scores window only after the key has returned; New
  // Game from its picture by Tab and Space.
  void wholeGameWithKeysOnly() {
    const QStringList order{"Image1"};
    int row = 1, column = 1;  // where the focus is on the board
    bool revealedFromRollPicture = false;
    for (int i = 0; i < 25; ++i) {
      const int die1 = 1 + (i * 5) % 6, die2 = 1 + (i * 7 + 3) % 6;
      if (i % 3 == 0) {
        // Back to the roll picture: Shift+Tab from the spot it left, as often as needed.
        // The last spot it passes is the first one.
        if (i > 0) {
          for (int n = (row - 1) * 5 + column; n > 0; --n) Key(Qt::Key_Backtab);
          row = column = 1;
        }
        QCOMPARE(FocusedName(), QStringLiteral("Image1"));
        RollByKey(die1, die2, Qt::Key_Space, Qt::NoModifier);
        revealedFromRollPicture = true;
      } else {
        RollByKey(die1, die2);
        revealedFromRollPicture = false;
      }
      // From the roll picture the focus goes to the spot that had it last (Shift+Tab
      // passed the first spot last), or the next empty one in reading order from it; with
      // Ctrl+R it stays on the spot it is on, unless that is filled.
      const Board& board = m_game.window->controller().state().board;
      if (revealedFromRollPicture || board.At(row, column) != 0) {
        int n = (row - 1) * 5 + column - 1;
        while (board.At(n / 5 + 1, n % 5 + 1) != 0) n = (n + 1) % 25;
        row = n / 5 + 1, column = n % 5 + 1;
        QCOMPARE(FocusedName(), QStringLiteral("img%1_%2").arg(row).arg(column));
      }
      // The spots fill in an order that is not the reading order: column by column.
      const int targetRow = i % 5 + 1, targetColumn = i / 5 + 1;
      while (row != targetRow || column != targetColumn) {
        if (row < targetRow) Key(Qt::Key_Down), ++row;
        else if (row > targetRow) Key(Qt::Key_Up), --row;
        else if (column < targetColumn) Key(Qt::Key_Right), ++column;
        else Key(Qt::Key_Left), --column;
      }
      QCOMPARE(FocusedName(), QStringLiteral("img%1_%2").arg(row).arg(column));
      const bool last = i == 24;
      QString opened;
      if (last) AnswerNextModal([&](QWidget* modal) {
        opened = modal->objectName();
        QTest::keyClick(modal, Qt::Key_Return);
      });
      if (last)
        KeyOnly(Qt::Key_Space);
      else
        Key(i % 2 ? Qt::Key_Return : Qt::Key_Space);
      if (last) QVERIFY2(opened.isEmpty(), "the placement key waited for the High Scores window");
      const GameState& state = m_game.window->controller().state();
      QCOMPARE(int(state.board.At(row, column)), die1 + die2);
      QVERIFY(c().spots[row - 1][column - 1]->picture() == pictures::ImageList2(die1 + die2));
      const ScoreSheet sheet = ScoreBoard(state.board);
      QCOMPARE(c().total->text(), QString::number(sheet.total));
      QCOMPARE(c().statusPanel->text(), last ? QStringLiteral("Game Over!") : QStringLiteral("Roll The Dice"));
      if (last) {
        QVERIFY(WaitForAnswers());
        QCOMPARE(opened, QStringLiteral("frmHighScores"));
      }
    }
    QVERIFY(IsBoardFull(m_game.window->controller().state().board));
    // A refused key changes nothing: Space on a filled spot.
    Key(Qt::Key_Space);
    QCOMPARE(c().statusPanel->text(), QStringLiteral("Game Over!"));
    // New Game from its picture: after the last spot, Tab reaches it.
    Key(Qt::Key_Tab);
    QCOMPARE(FocusedName(), QStringLiteral("imgNewGame"));
    QVERIFY(m_game.AfterEvent(&GameController::NewGameStarted, [&] { Key(Qt::Key_Space); }));
    QCOMPARE(c().total->text(), QStringLiteral("0"));
    QCOMPARE(c().statusPanel->text(), QStringLiteral("Roll The Dice"));
    QVERIFY(c().image1->isVisible());
    QCOMPARE(m_game.quits, 0);
  }

  // A new game confirmed while the roll rolled from the roll picture is still being shown
  // gives the focus back to the roll picture.
  void newGameDuringTheRevealRefocusesTheRollPicture() {
    OpenWindow(kRevealPause);
    m_game.random.QueueDice(2, 2);
    KeyOnly(Qt::Key_Space);
    QVERIFY(m_game.window->controller().isRevealing());
    QCOMPARE(Focused(), m_game.window->centralWidget());
    AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    KeyOnly(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(WaitForAnswers());
    QCOMPARE(FocusedName(), QStringLiteral("Image1"));
  }

  // After a roll the focus goes to the spot that last had it if it is empty, else to the
  // next empty spot in reading order from it, round past the end: from the roll picture,
  // and with Ctrl+R from the spot that has the focus.
  void focusAfterARollFindsAnEmptySpot_data() {
    QTest::addColumn<bool>("byShortcut");
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("focused");
    for (const bool byShortcut : {false, true}) {
      const char* way = byShortcut ? "Ctrl+R: " : "roll picture: ";
      const auto row = [&](const char* name) -> QTestData& {
        return QTest::newRow(qPrintable(way + QString::fromLatin1(name))) << byShortcut;
      };
      row("the last spot, still empty") << QStringList{} << "img3_3" << "img3_3";
      row("filled: the next in its row") << QStringList{"img3_3"} << "img3_3" << "img3_4";
      row("on to the next row") << QStringList{"img2_5", "img3_1"} << "img2_5" << "img3_2";
      row("round from the last spot") << QStringList{"img5_4", "img5_5"} << "img5_4" << "img1_1";
      row("round past filled first spots") << QStringList{"img5_5", "img1_1", "img1_2"} << "img5_5" << "img1_3";
    }
  }
  void focusAfterARollFindsAnEmptySpot() {
    QFETCH(bool, byShortcut);
    QFETCH(QStringList, filled);
    QFETCH(QString, last);
    QFETCH(QString, focused);
    for (const QString& spot : filled) {
      RollByKey(1, 1);
      QTest::mouseClick(m_game.window->findChild<QWidget*>(spot), Qt::LeftButton);
    }
    Focus(last);
    if (byShortcut) {
      RollByKey(2, 1);
    } else {
      Focus(QStringLiteral("Image1"));
      RollByKey(2, 1, Qt::Key_Space, Qt::NoModifier);
    }
    QCOMPARE(FocusedName(), focused);
  }

  // A later game starts afresh too: a roll from the roll picture goes to the first empty
  // spot, not to the spot that had the focus in the game before; with Ctrl+R the focus
  // stays on the spot it is on.
  void newGameForgetsTheLastSpot_data() {
    QTest::addColumn<bool>("fullBoard");  // the new game after a full board, or after Yes
    QTest::addColumn<bool>("byShortcut");
    QTest::addColumn<QString>("focused");
    QTest::newRow("question, roll picture") << false << false << "img1_1";
    QTest::newRow("full board, roll picture") << true << false << "img1_1";
    QTest::newRow("question, Ctrl+R on a spot") << false << true << "img4_2";
  }
  void newGameForgetsTheLastSpot() {
    QFETCH(bool, fullBoard);
    QFETCH(bool, byShortcut);
    QFETCH(QString, focused);
    RollByKey(1, 2);
    Focus(QStringLiteral("img3_4"));
    Key(Qt::Key_Space);
    if (fullBoard) {
      AnswerNextModal([](QWidget*) {});  // a total of 0 may enter the empty table
      for (int i = 0; i < 25; ++i)
        if (i != 13) {
          RollByKey(1, 1);
          QTest::mouseClick(c().spots[i / 5][i % 5], Qt::LeftButton);
        }
      QVERIFY(WaitForAnswers());
      QVERIFY(NoModalLeftOver());
      QVERIFY(IsBoardFull(m_game.window->controller().state().board));
    }
    if (!fullBoard) {
      Focus(byShortcut ? QStringLiteral("img4_2") : QStringLiteral("Image1"));
      AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
    }
    QVERIFY(m_game.AfterEvent(&GameController::NewGameStarted, [&] { c().mnuNewGame->trigger(); }));
    QVERIFY(WaitForAnswers());
    m_game.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));
    if (byShortcut) {
      Focus(QStringLiteral("img4_2"));
      RollByKey(2, 2);
    } else {
      Focus(QStringLiteral("Image1"));
      RollByKey(2, 2, Qt::Key_Space, Qt::NoModifier);
    }
    QCOMPARE(FocusedName(), focused);
  }

  // A menu closed with nothing chosen gives the focus back to the control that had it, with
  // the focus frame as it was: the arrows, Space and Ctrl+R then act on the board again.
  void closedMenuGivesTheFocusBack_data() {
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<bool>("framed");
    const QKeyCombination altG(Qt::AltModifier, Qt::Key_G), altH(Qt::AltModifier, Qt::Key_H),
        esc(Qt::Key_Escape), right(Qt::Key_Right), down(Qt::Key_Down);
    QTest::newRow("Alt+G, Esc, Esc") << QList{altG, esc, esc} << true;
    QTest::newRow("Alt+G, Esc, Alt+H, Esc, Esc") << QList{altG, esc, altH, esc, esc} << true;
    QTest::newRow("the same, no frame before") << QList{altG, esc, altH, esc, esc} << false;
    QTest::newRow("Alt+G, Right, Down, Esc, Esc, no frame before")
        << QList{altG, right, down, esc, esc} << false;
    QTest::newRow("Alt+H, Esc, Right, Esc") << QList{altH, esc, right, esc} << true;
  }
  void closedMenuGivesTheFocusBack() {
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(bool, framed);
    RollByKey(3, 3);
    Focus(QStringLiteral("img2_4"));
    PictureControl::setFocusFrameShown(framed);
    for (const QKeyCombination key : keys) MenuKey(key.key(), key.keyboardModifiers());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(FocusedName(), QStringLiteral("img2_4"));
    QCOMPARE(PictureControl::focusFrameShown(), framed);
    Key(Qt::Key_Space);
    QCOMPARE(int(m_game.window->controller().state().board.At(2, 4)), 6);
    Key(Qt::Key_Left);
    QCOMPARE(FocusedName(), QStringLiteral("img2_3"));
    RollByKey(1, 1);
    QCOMPARE(FocusedName(), QStringLiteral("img2_3"));
  }

  // A roll made while the menu bar holds the focus hides the roll picture that had it: once
  // the menus are left, the focus goes where a roll from the picture would have sent it.
  void menuBarRollGivesTheFocusToASpot() {
    Focus(QStringLiteral("Image1"));
    MenuKey(Qt::Key_G, Qt::AltModifier);
    MenuKey(Qt::Key_Escape);
    QVERIFY(m_game.Roll(2, 3, [&] { MenuKey(Qt::Key_R, Qt::ControlModifier); }));
    MenuKey(Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(FocusedName(), QStringLiteral("img1_1"));
    Key(Qt::Key_Space);
    QCOMPARE(int(m_game.window->controller().state().board.At(1, 1)), 5);
  }

  // Space or Enter held on the roll picture rolls once. Its repeats reach the spot the focus
  // moves to once the roll is shown, and place nothing there: neither those marked as repeats
  // nor the pairs of a release and a press with one time stamp that X11 sends for a held key
  // and the toolkit now and then leaves unmarked. Released and pressed again, it places.
  void heldKeyOnTheRollPictureRollsOnce_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
  }
  void heldKeyOnTheRollPictureRollsOnce() {
    QFETCH(int, key);
    const Qt::Key held = static_cast<Qt::Key>(key);
    Focus(QStringLiteral("Image1"));
    QVERIFY(m_game.Roll(2, 3, [&] { WindowKey(QEvent::KeyPress, held); }));
    QCOMPARE(FocusedName(), QStringLiteral("img1_1"));
    WindowKeyRepeats(held, 3);
    const QString text = held == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    for (const ulong time : {900000ul, 900040ul, 900080ul}) {
      QKeyEvent release(QEvent::KeyRelease, held, Qt::NoModifier, text);
      release.setTimestamp(time);
      QApplication::sendEvent(Focused(), &release);
      QKeyEvent press(QEvent::KeyPress, held, Qt::NoModifier, text);
      press.setTimestamp(time);
      QApplication::sendEvent(Focused(), &press);
    }
    QCOMPARE(m_game.window->controller().state().board.At(1, 1), 0);
    QCOMPARE(m_game.window->controller().state().roll, 5);
    WindowKey(QEvent::KeyRelease, held);
    WindowKeyClick(held);
    QCOMPARE(m_game.window->controller().state().board.At(1, 1), 5);
  }

  // A player who uses the mouse and the menu shortcuts sees the board exactly as designed:
  // the shortcuts move no frame onto it, though the focus moves to a spot after a roll.
  void shortcutsShowNoFocusFrame() {
    QList<QImage> design, withShortcuts;
    OpenWindow(kRevealPause);
    PlayOneTurn(true, &withShortcuts);
    QCOMPARE(FocusedName(), QStringLiteral("img1_1"));  // the focus did move, unseen
    OpenWindow(kRevealPause);
    PlayOneTurn(false, &design);
    QCOMPARE(FocusedName(), QStringLiteral("img1_1"));
    QCOMPARE(withShortcuts.size(), design.size());
    for (int i = 0; i < design.size(); ++i) QVERIFY2(withShortcuts[i] == design[i], qPrintable(QString::number(i)));
  }

  // A key that was down when a window opened repeats into it in vain: neither the question
  // nor a secondary window is answered by auto-repeat, and a menu that opens meanwhile
  // chooses nothing. Released and pressed again, the key answers as usual.
  void heldKeysAnswerNoWindow_data() {
    QTest::addColumn<QString>("opener");  // the control Enter goes down on, or the entry it is held through
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("window");
    QTest::newRow("Enter on New Game: the question") << "imgNewGame" << int(Qt::Key_Return) << "question";
    QTest::newRow("keypad Enter on New Game") << "imgNewGame" << int(Qt::Key_Enter) << "question";
    QTest::newRow("Enter held over Exit: the question") << "mnuGameExit" << int(Qt::Key_Return) << "question";
    QTest::newRow("Enter held on Game > Exit in the menu") << "menu:mnuGameExit" << int(Qt::Key_Return) << "question";
    QTest::newRow("Enter held over High Scores") << "mnuGameHigh" << int(Qt::Key_Return) << "frmHighScores";
    QTest::newRow("Enter held over How To Play") << "mnuHelpHow" << int(Qt::Key_Return) << "frmHelp";
    QTest::newRow("Enter held over About") << "mnuHelpAbout" << int(Qt::Key_Return) << "frmAbout";
    QTest::newRow("Enter held while the Game menu opens") << "menu" << int(Qt::Key_Return) << "";
  }
  void heldKeysAnswerNoWindow() {
    QFETCH(QString, opener);
    QFETCH(int, key);
    QFETCH(QString, window);
    const Qt::Key held = static_cast<Qt::Key>(key);
    RollByKey(2, 5);
    QTest::mouseClick(c().spots[0][0], Qt::LeftButton);
    const GameState before = m_game.window->controller().state();
    bool stayedOpen = false;
    if (!window.isEmpty()) {
      AnswerNextModal([&](QWidget* open) {
        QCOMPARE(open->objectName(), window);
        QVERIFY(QTest::qWaitForWindowActive(open));  // where the keys go
        WindowKeyRepeats(held, 15);
        QTest::qWait(50);
        stayedOpen = open->isVisible() && QApplication::activeModalWidget() == open && m_game.quits == 0;
        // Released and pressed again, inside the window: now it answers (Yes, or OK).
        WindowKey(QEvent::KeyRelease, held);
        WindowKeyClick(held);
        QTRY_VERIFY(!open->isVisible());
      });
    }
    if (opener == QLatin1String("imgNewGame")) {
      Focus(opener);
      WindowKey(QEvent::KeyPress, held);
    } else {
      // Down on a spot, where it does nothing before a roll, and still down while the
      // entry is chosen by other means (its own key, the mouse), or while the menu opens.
      Focus(QStringLiteral("img4_4"));
      WindowKey(QEvent::KeyPress, held);
      if (opener == QLatin1String("menu"))
        WindowKeyClick(Qt::Key_G, Qt::AltModifier);
      else if (opener == QLatin1String("menu:mnuGameExit")) {
        // Game > Exit by the keys alone: the menu opens, Up goes round to its last entry,
        // and the Enter that chooses it stays down.
        WindowKey(QEvent::KeyRelease, held);
        WindowKeyClick(Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        WindowKeyClick(Qt::Key_Up);
        WindowKey(QEvent::KeyPress, held);
      } else
        m_game.window->findChild<QAction*>(opener)->trigger();
    }
    if (window.isEmpty()) {
      QTRY_VERIFY(QApplication::activePopupWidget());
      WindowKeyRepeats(held, 15);
      QTest::qWait(50);
      // The menu is still open and nothing was chosen from it.
      QVERIFY(QApplication::activePopupWidget());
      QVERIFY(!QApplication::activeModalWidget());
      WindowKeyClick(Qt::Key_Escape);
      QTRY_VERIFY(!QApplication::activePopupWidget());
      WindowKey(QEvent::KeyRelease, held);
    }
    QVERIFY(WaitForAnswers());
    if (!window.isEmpty()) QVERIFY2(stayedOpen, "the held key's repeats answered the window");
    const GameState& after = m_game.window->controller().state();
    if (opener == QLatin1String("imgNewGame")) {
      QCOMPARE(after, GameState{});  // Yes: a new game
    } else {
      QCOMPARE(after, before);
      QCOMPARE(m_game.quits, opener.endsWith(QLatin1String("mnuGameExit")) ? 1 : 0);
    }
  }

  // Type-ahead answers no window: a key or a click made before the question or window was
  // on screen does nothing in it, whether it reaches the window before the window is drawn
  // (a window manager that gives it the keys first) or is taken from the queue once it is
  // (a machine slow to show it); a press made after it came on screen answers it.
  void typeAheadAnswersNoWindow_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("when");  // "unexposed" or "queued"
    QTest::addColumn<bool>("click");    // a click on the default button, or Enter
    const QList<std::pair<const char*, const char*>> windows{
        {"mnuGameExit", "question"}, {"mnuNewGame", "question"}, {"mnuGameHigh", "frmHighScores"},
        {"mnuHelpHow", "frmHelp"}, {"mnuHelpAbout", "frmAbout"}};
    for (const auto& [entry, window] : windows)
      for (const char* when : {"unexposed", "queued"})
        for (const bool click : {false, true})
          QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(entry, when, click ? "click" : "Enter")))
              << entry << window << when << click;
  }
  void typeAheadAnswersNoWindow() {
    QFETCH(QString, entry);
    QFETCH(QString, window);
    QFETCH(QString, when);
    QFETCH(bool, click);
    RollByKey(2, 5);
    QTest::mouseClick(c().spots[0][0], Qt::LeftButton);
    const GameState before = m_game.window->controller().state();
    // What the window answers to: Enter, or a click on its default button (Yes, OK, Close).
    const auto press = [&](QWidget* modal, quint64 at) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QWidget* target = box ? box->defaultButton() : modal->focusWidget();
      if (!target) target = modal;
      if (click) {
        const QPointF middle = QRectF(target->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
          QMouseEvent event(type, middle, target->mapToGlobal(middle), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
          event.setTimestamp(at);
          QApplication::sendEvent(target, &event);
        }
      } else {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
          QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
          event.setTimestamp(at + (type == QEvent::KeyRelease));
          QApplication::sendEvent(modal->windowHandle(), &event);
        }
      }
    };
    // The command's own input, stamped on the window system's clock.
    const quint64 commandAt = 5000000;
    QElapsedTimer sinceCommand;
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::KeyRelease}) {
      if (type == QEvent::MouseMove) {
        QMouseEvent move(type, QPointF(5, 5), m_game.window->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        move.setTimestamp(commandAt);
        QApplication::sendEvent(m_game.window->windowHandle(), &move);
      } else {
        QKeyEvent key(type, Qt::Key_Shift, Qt::NoModifier);
        key.setTimestamp(commandAt);
        QApplication::sendEvent(m_game.window->windowHandle(), &key);
      }
    }
    sinceCommand.start();
    bool early = false, stayedOpen = false, drawn = false;
    QPointer<QWidget> opening;
    // Given the keys before it is drawn: the modal window is active or being exposed.
    auto unexposed = std::make_unique<EventSpy>([&](QObject* watched, QEvent* event) {
      QWidget* widget = qobject_cast<QWidget*>(watched);
      if (auto* handle = qobject_cast<QWindow*>(watched); handle && !widget)
        widget = QWidget::find(handle->winId());
      if (!widget || widget->window()->objectName() != window) return;
      if (event->type() == QEvent::Paint) drawn = true;
      if (when != QLatin1String("unexposed") || opening ||
          (event->type() != QEvent::WindowActivate && event->type() != QEvent::Expose))
        return;
      opening = widget->window();
      early = !drawn;
      press(opening, commandAt + sinceCommand.elapsed());
    });
    qApp->installEventFilter(unexposed.get());
    AnswerNextModal([&](QWidget* modal) {
      QCOMPARE(modal->objectName(), window);
      QVERIFY(QTest::qWaitForWindowActive(modal));
      if (when == QLatin1String("queued")) {
        // Pressed 10 ms after the command; the window took 40 ms to come.
        press(modal, commandAt + 10);
        early = true;
      }
      QTest::qWait(20);
      stayedOpen = modal->isVisible() && QApplication::activeModalWidget() == modal && m_game.quits == 0;
      // A press made now answers it.
      press(modal, commandAt + sinceCommand.elapsed() + 1);
      QTRY_VERIFY(!modal->isVisible());
    });
    m_game.window->findChild<QAction*>(entry)->trigger();
    QTest::qSleep(40);  // a machine slow to show the window
    QVERIFY(WaitForAnswers());
    unexposed.reset();
    QVERIFY2(early, "the press was not made before the window was on screen");
    QVERIFY2(stayedOpen, "a press made before the window was on screen answered it");
    if (entry == QLatin1String("mnuGameExit")) QCOMPARE(m_game.quits, 1);
    else if (entry == QLatin1String("mnuNewGame")) QCOMPARE(m_game.window->controller().state(), GameState{});
    else QCOMPARE(m_game.window->controller().state(), before);
  }

  // A window's focused button wears the board's focus frame from the moment the window
  // opens when a key opened it, and once a key is used in it when the mouse did; a mouse
  // press in the window takes it away.
  void dialogButtonsShowTheFocusFrame_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Enter on New Game") << "enter:imgNewGame" << "question" << true;
    QTest::newRow("a click on New Game") << "click:imgNewGame" << "question" << false;
    QTest::newRow("F1") << "key:F1" << "frmHelp" << true;
    QTest::newRow("Ctrl+Q") << "key:Ctrl+Q" << "question" << true;
    QTest::newRow("Ctrl+N, and a click held back") << "burst:Ctrl+N" << "question" << true;
    QTest::newRow("High Scores after a click") << "menu:mnuGameHigh" << "frmHighScores" << false;
    QTest::newRow("About after a click") << "menu:mnuHelpAbout" << "frmAbout" << false;
  }
  void dialogButtonsShowTheFocusFrame() {
    QFETCH(QString, opener);
    QFETCH(QString, window);
    QFETCH(bool, byKey);
    auto framed = [](QWidget* button) {
      const QImage shot = button->grab().toImage();
      const int y = shot.height() / 2;
      return shot.pixelColor(0, y) == QColor(Qt::black) && shot.pixelColor(1, y) == QColor(Qt::white) &&
             shot.pixelColor(2, y) == QColor(Qt::white) && shot.pixelColor(3, y) == QColor(Qt::black);
    };
    QString seen;
    bool atOpen = false, afterTab = false, afterClick = true;
    AnswerNextModal([&](QWidget* modal) {
      seen = modal->objectName();
      // Where the keys go and what the button paints: on a busy machine the window can be
      // active a moment before it is the focus window and its button has the focus.
      QVERIFY(QTest::qWaitForWindowActive(modal));
      QTRY_VERIFY(QGuiApplication::focusWindow() == modal->windowHandle() && modal->focusWidget() &&
                  modal->focusWidget()->hasFocus());
      QWidget* focused = modal->focusWidget();
      QVERIFY(qobject_cast<QPushButton*>(focused));
      atOpen = framed(focused);
      WindowKeyClick(Qt::Key_Tab);
      afterTab = framed(modal->focusWidget());
      QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(2, 2));
      afterClick = framed(modal->focusWidget());
    });
    const QString how = opener.section(QLatin1Char(':'), 0, 0), what = opener.section(QLatin1Char(':'), 1);
    QTest::mouseClick(c().spots[2][2], Qt::LeftButton);  // the last input before: the mouse
    if (how == QLatin1String("enter")) {
      Focus(what);
      WindowKeyClick(Qt::Key_Return);
    } else if (how == QLatin1String("click")) {
      QTest::mouseClick(m_game.window->findChild<QWidget*>(what), Qt::LeftButton);
    } else if (how == QLatin1String("key") || how == QLatin1String("burst")) {
      const QKeySequence keys(what);
      WindowKeyClick(static_cast<Qt::Key>(keys[0].key()), keys[0].keyboardModifiers());
      // A click that the command holds back, before its window opens, is not the input
      // the window was opened by.
      if (how == QLatin1String("burst")) WindowClick(c().spots[4][4]);
    } else {
      m_game.window->findChild<QAction*>(what)->trigger();
    }
    QVERIFY(WaitForAnswers());
    QCOMPARE(seen, window);
    QCOMPARE(atOpen, byKey);
    QVERIFY(afterTab);
    QVERIFY(!afterClick);
  }

  // Space on a spot before a roll, or during the reveal, is refused like a click.
  void keysFollowTheClickRules() {
    OpenWindow(kRevealPause);
    Focus(QStringLiteral("img2_2"));
    Key(Qt::Key_Space);
    QCOMPARE(int(m_game.window->controller().state().board.At(2, 2)), 0);
    QVERIFY(m_game.Roll(4, 4, [&] {
      Key(Qt::Key_R, Qt::ControlModifier);
      QVERIFY(m_game.window->controller().isRevealing());
      Key(Qt::Key_Space);
      QCOMPARE(int(m_game.window->controller().state().board.At(2, 2)), 0);
    }));
    // Ctrl+R again while the roll waits does nothing; the shortcut table is as before.
    Key(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(int(m_game.window->controller().state().roll), 8);
    Key(Qt::Key_Enter);
    QCOMPARE(int(m_game.window->controller().state().board.At(2, 2)), 8);
  }

  // The frame is drawn only once the keyboard has been used and goes with the next mouse
  // press: a mouse player sees exactly the design. It is drawn at the device pixel ratio,
  // and reads on the table green, on an empty spot and on a chip.
  void focusFrameFollowsTheInputDevice() {
    QWidget* client = m_game.window->centralWidget();
    const QImage design = Shot(client);
    // Focused from the start, but no frame until a key is pressed.
    QCOMPARE(FocusedName(), QStringLiteral("Image1"));
    QCOMPARE(Shot(client), design);

    Key(Qt::Key_Tab);
    PictureControl* spot = c().spots[0][0];
    QCOMPARE(Focused(), spot);
    const QImage framed = Shot(spot);
    QCOMPARE(framed.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(framed.pixelColor(1, 25), QColor(Qt::white));
    QCOMPARE(framed.pixelColor(2, 2), QColor(Qt::white));
    QCOMPARE(framed.pixelColor(3, 25), QColor(Qt::black));
    QVERIFY(Shot(client) != design);

    // A click (refused: no roll yet) takes the frame away; the window is the design again.
    QTest::mouseClick(c().spots[2][2], Qt::LeftButton);
    QCOMPARE(Shot(client), design);
    QCOMPARE(Focused(), spot);

    // On a chip and on the roll picture over the table green.
    RollByKey(6, 6);
    Key(Qt::Key_Space);
    QVERIFY(spot->picture() == pictures::ImageList2(12));
    const QImage chip = Shot(spot);
    QCOMPARE(chip.pixelColor(2, 25), QColor(Qt::white));
    QCOMPARE(chip.pixelColor(5, 25), Shot(spot).pixelColor(5, 25));
    Key(Qt::Key_Backtab);
    QCOMPARE(Focused(), c().image1);
    const QImage roll = Shot(c().image1);
    QCOMPARE(roll.pixelColor(2, 37), QColor(Qt::white));
    QCOMPARE(roll.pixelColor(0, 37), QColor(Qt::black));

    // At twice the pixels the frame's bands are twice as many device pixels, not scaled.
    QPixmap sharp(c().image1->size() * 2);
    sharp.setDevicePixelRatio(2);
    c().image1->render(&sharp);
    const QImage twice = sharp.toImage();
    QCOMPARE(twice.pixelColor(1, 74), QColor(Qt::black));
    QCOMPARE(twice.pixelColor(2, 74), QColor(Qt::white));
    QCOMPARE(twice.pixelColor(5, 74), QColor(Qt::white));
    QCOMPARE(twice.pixelColor(6, 74), QColor(Qt::black));
  }

  // Every way of asking for a modal window returns to its caller before the window opens;
  // the window then opens from the event loop.
  void modalRoutesReturnFirst_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("window");
    for (const char* entry : {"mnuGameHigh", "mnuHelpHow", "mnuHelpAbout", "mnuNewGame", "mnuGameExit"}) {
      const char* window = QByteArray(entry) == "mnuGameHigh" ? "frmHighScores"
                           : QByteArray(entry) == "mnuHelpHow" ? "frmHelp"
                           : QByteArray(entry) == "mnuHelpAbout" ? "frmAbout"
                                                                 : "question";
      QTest::newRow(QByteArray("menu entry ") + entry) << QStringLiteral("trigger:%1").arg(entry) << window;
      QTest::newRow(QByteArray("accessible press on ") + entry) << QStringLiteral("accessible:%1").arg(entry) << window;
    }
    QTest::newRow("F1") << "key:F1" << "frmHelp";
    QTest::newRow("Ctrl+N") << "key:Ctrl+N" << "question";
    QTest::newRow("Ctrl+Q") << "key:Ctrl+Q" << "question";
    QTest::newRow("click on New Game") << "click:imgNewGame" << "question";
    QTest::newRow("Space on New Game") << "space:imgNewGame" << "question";
    QTest::newRow("accessible press on New Game") << "accessible:imgNewGame" << "question";
  }
  void modalRoutesReturnFirst() {
    QFETCH(QString, route);
    QFETCH(QString, window);
    const QString how = route.section(QLatin1Char(':'), 0, 0), what = route.section(QLatin1Char(':'), 1);
    QString opened;
    AnswerNextModal([&](QWidget* modal) {
      opened = modal->objectName();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::No)->click();
    });
    if (how == QLatin1String("trigger")) {
      m_game.window->findChild<QAction*>(what)->trigger();
    } else if (how == QLatin1String("accessible")) {
      QAccessibleInterface* target = nullptr;
      if (auto* action = m_game.window->findChild<QAction*>(what)) {
        // The menu entry as a reader finds it: a child of its menu.
        QMenu* menu = nullptr;
        for (QMenu* m : m_game.window->menuBar()->findChildren<QMenu*>())
          if (m->actions().contains(action)) menu = m;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < list->childCount(); ++i)
          if (list->child(i)->text(QAccessible::Name) == action->text().remove(QLatin1Char('&')))
            target = list->child(i);
      } else {
        target = QAccessible::queryAccessibleInterface(m_game.window->findChild<QWidget*>(what));
      }
      QVERIFY(target && target->actionInterface());
      target->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else if (how == QLatin1String("key")) {
      const QKeySequence keys(what);
      KeyOnly(static_cast<Qt::Key>(keys[0].key()), keys[0].keyboardModifiers());
    } else if (how == QLatin1String("click")) {
      QTest::mouseClick(m_game.window->findChild<QWidget*>(what), Qt::LeftButton);
    } else {
      Focus(what);
      KeyOnly(Qt::Key_Space);
    }
    QVERIFY2(!QApplication::activeModalWidget(), "the window opened before its command returned");
    QVERIFY(opened.isEmpty());
    QVERIFY(WaitForAnswers());
    QCOMPARE(opened, window);
    QCOMPARE(m_game.quits, 0);
  }

  // What a screen reader is told: one line for each step, each fact once: the roll with
  // its dice once it is shown (nothing while it rolls), each placement with the lines it
  // completed, their values and points, the total when it changed, and every new game.
  // Read on demand: the total with the spots still empty, each line with its values; the
  // design's descriptions; nothing from a hidden label and no drawn lines in the tree.
  void screenReaderIsTold() {
    auto* feed = m_game.window->findChild<ScreenReaderFeed*>();
    QVERIFY(feed);
    auto text = [](QWidget* w, QAccessible::Text t = QAccessible::Name) {
      return QAccessible::queryAccessibleInterface(w)->text(t);
    };
    QCOMPARE(text(c().total), QStringLiteral("Total 0, 25 spots empty"));
    QCOMPARE(c().total->text(), QStringLiteral("0"));
    QCOMPARE(text(c().rowLabels[0]), QString());  // hidden, whatever caption it holds
    QCOMPARE(text(c().total, QAccessible::Description), QStringLiteral("Total"));
    QCOMPARE(text(c().rowLabels[0], QAccessible::Description), QStringLiteral("Row 1 points"));
    QCOMPARE(text(c().columnLabels[4], QAccessible::Description), QStringLiteral("Column 5 points"));
    QCOMPARE(text(c().rolledLabel, QAccessible::Description), QStringLiteral("Roll"));
    QAccessibleInterface* client = QAccessible::queryAccessibleInterface(m_game.window->centralWidget());
    for (int i = 0; i < client->childCount(); ++i)
      QVERIFY2(!qobject_cast<LineControl*>(client->child(i)->object()),
               qPrintable(client->child(i)->object()->objectName()));

    QStringList said;  // every new line spoken, as the controller's events go by
    QString heard = feed->lastAnnouncement();
    const auto listen = [&](auto signal) {
      connect(&m_game.controller(), signal, this, [&] {
        if (feed->lastAnnouncement() != heard) said << (heard = feed->lastAnnouncement());
      });
    };
    listen(&GameController::DieShown);
    listen(&GameController::RollReady);
    listen(&GameController::RollPlaced);
    listen(&GameController::NewGameStarted);

    const int dice[5][2] = {{6, 4}, {5, 5}, {1, 4}, {3, 3}, {3, 4}};  // 10 10 5 6 7: 5 points
    for (int col = 1; col <= 5; ++col) {
      said.clear();
      RollByKey(dice[col - 1][0], dice[col - 1][1]);
      const int roll = dice[col - 1][0] + dice[col - 1][1];
      QCOMPARE(said, QStringList{QStringLiteral("Roll %1: %2 and %3").arg(roll).arg(dice[col - 1][0]).arg(dice[col - 1][1])});
      // The roll is not repeated on every spot the focus passes.
      for (const auto& row : c().spots)
        for (PictureControl* spot : row) QCOMPARE(text(spot, QAccessible::Description), QString());
      QTest::mouseClick(c().spots[0][col - 1], Qt::LeftButton);
      if (col < 5) QCOMPARE(said.last(), QStringLiteral("Placed %1").arg(roll));
      QCOMPARE(said.size(), 2);
    }
    QCOMPARE(said.last(), QStringLiteral("Placed 7. Row 1: 10 10 5 6 7, 5 points. Total 5"));
    QCOMPARE(text(c().rowLabels[0]), QStringLiteral("Row 1: 10 10 5 6 7, 5 points"));
    QCOMPARE(c().rowLabels[0]->text(), QStringLiteral("5"));
    QCOMPARE(text(c().total), QStringLiteral("Total 5, 20 spots empty"));

    // A new game says so, also when nothing had been placed and the total was 0.
    for (const char* from : {"after a placement", "on an empty board"}) {
      AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
      QVERIFY2(m_game.AfterEvent(&GameController::NewGameStarted, [&] { c().mnuNewGame->trigger(); }), from);
      QCOMPARE(said.last(), QStringLiteral("New game"));
      QCOMPARE(text(c().total), QStringLiteral("Total 0, 25 spots empty"));
      QCOMPARE(text(c().rowLabels[0]), QString());
      QVERIFY(WaitForAnswers());
      said.clear();
      heard.clear();
    }
  }

  // The end of a round says the last lines with their values and the round's total, also
  // when the last placement scores nothing and so leaves the total as it was. No line
  // spoken in the whole game names a kind of hand.
  void screenReaderIsToldTheEnd() {
    auto* feed = m_game.window->findChild<ScreenReaderFeed*>();
    QVERIFY(feed);
    QStringList said;
    const auto listen = [&](auto signal) {
      connect(&m_game.controller(), signal, this, [&] { said << feed->lastAnnouncement(); });
    };
    listen(&GameController::RollReady);
    listen(&GameController::RoundEnded);
    // Each row a shift of 2 3 5 8 12: no line holds a pair or a run.
    const int values[5] = {2, 3, 5, 8, 12};
    const int dice[13][2] = {{}, {}, {1, 1}, {1, 2}, {}, {2, 3}, {}, {}, {4, 4}, {}, {}, {}, {6, 6}};
    for (int r = 1; r <= 5; ++r)
      for (int col = 1; col <= 5; ++col) {
        const int v = values[(r + col) % 5];
        RollByKey(dice[v][0], dice[v][1]);
        QTest::mouseClick(c().spots[r - 1][col - 1], Qt::LeftButton);
      }
    QCOMPARE(c().total->text(), QStringLiteral("0"));
    QCOMPARE(said.last(), QStringLiteral("Placed 2. Row 5: 3 5 8 12 2, 0 points. Column 5: 3 5 8 12 2, 0 points. "
                                         "Game Over! Total 0"));
    QCOMPARE(QAccessible::queryAccessibleInterface(c().total)->text(QAccessible::Name),
             QStringLiteral("Total 0, 0 spots empty"));
    static const QRegularExpression hand(QStringLiteral("pair|kind|straight|house|hand"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : said) QVERIFY2(!line.contains(hand), qPrintable(line));
  }
};

}  // namespace

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
