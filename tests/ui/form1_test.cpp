// SPDX-License-Identifier: MIT
// The game window driven as a player drives it: clicks on its pictures, its menu entries
// and their shortcuts, and answers to its questions.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "engine/scoring.h"
#include "tests/support/fakes.h"
#include "tests/support/game_window.h"
#include "tests/support/modal.h"
#include "tests/support/window_input.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"

using namespace quintaro;
using namespace quintaro::testing;

namespace {


// QSignalSpy::wait waits for a new emission, so a signal that came before the call would be missed
// and the wait would time out. Looking at what the spy holds first covers both cases.
bool Waited(QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(kEventTimeoutMs); }

// The dice whose sum is `value`.
std::pair<int, int> DiceFor(int value) {
  // Takes the first die as high as it can while leaving at least 1 for the second: 12 gives 6 and
  // 6, 7 gives 6 and 1, 2 gives 1 and 1. The value must lie in 2 to 12 for both faces to be real
  // ones.
  const int die1 = std::min(6, value - 1);
  return {die1, value - die1};
}

// What a question box showed. The icon starts as Critical and the default button as NoButton,
// values the designed questions do not have, so a box that was never read cannot pass the
// comparison.
struct QuestionSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::Critical;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Arms the answer and returns at once, so call it before the command that opens the question.
// `seen` is filled later, from inside the box's exec(), and must live until WaitForAnswers has
// returned.
void AnswerQuestion(QMessageBox::StandardButton answer, QuestionSeen* seen = nullptr) {
  AnswerNextModal([=](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A failed check returns from this lambda, not from the test. The test is marked as failed,
    // and AnswerNextModal then closes the window that was left open.
    QVERIFY2(box, "expected a question");
    if (seen) {
      seen->title = box->windowTitle();
      seen->text = box->text();
      seen->icon = box->icon();
      seen->buttons = box->standardButtons();
      seen->defaultButton = box->standardButton(box->defaultButton());
    }
    // The click comes last because it ends the box; everything wanted from it has been read by
    // then.
    box->button(answer)->click();
  });
}

// Finds the button by its exact text, the mnemonic's ampersand included, so No in a question has
// to be asked for as "&No". Like AnswerQuestion it only arms the answer, and `seenName` has to
// outlive the wait.
void CloseNextModalWithButton(const QString& buttonText, QString* seenName = nullptr) {
  AnswerNextModal([=](QWidget* modal) {
    if (seenName) *seenName = modal->objectName();
    for (QPushButton* b : modal->findChildren<QPushButton*>())
      if (b->text() == buttonText) return b->click();
    QFAIL("button not found");
  });
}

// Everything of the window a player can see, as one comparable value.
QStringList Snapshot(const Form1& w) {
  // Puts the values in a fixed order, so two snapshots are equal exactly when each value is. Texts
  // of hidden labels are taken too, so a change behind a hidden label also counts as a change.
  const Form1Controls& c = w.controls();
  QStringList s;
  auto pic = [](const PictureControl* p) {
    return QStringLiteral("%1:%2:%3").arg(int(p->picture().kind)).arg(p->picture().index).arg(p->isVisible());
  };
  for (const auto& row : c.spots)
    for (const PictureControl* spot : row) s << pic(spot) << spot->accessibleName();
  for (int i = 0; i < 5; ++i) {
    s << c.rowLabels[i]->text() << QString::number(c.rowLabels[i]->isVisible())
      << QString::number(c.rowMarkers[i]->isVisible()) << QString::number(c.rowLines[i]->isVisible());
    s << c.columnLabels[i]->text() << QString::number(c.columnLabels[i]->isVisible())
      << QString::number(c.columnMarkers[i]->isVisible()) << QString::number(c.columnLines[i]->isVisible());
  }
  s << pic(c.image1) << pic(c.rolled1) << pic(c.rolled2) << c.rolledLabel->text() << c.total->text()
    << c.statusPanel->text() << QString::number(c.mnuGameRoll->isEnabled());
  return s;
}

// Every modal window that opens, in order, each closed as soon as it is on screen (No to a
// question), and the most that were ever open at once.
class WindowWatch : public QObject {
 public:
  QStringList opened;
  int mostAtOnce = 0;

  // The poll runs from whichever event loop is turning, a modal window's own exec() included, so
  // it reaches windows that block the code that opened them. Nothing is seen or closed until an
  // event loop turns.
  WindowWatch() {
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, [this] {
      // activeModalWidget() names a single window, so a second one stacked over the first shows up
      // only by counting the visible modal top-level widgets.
      int open = 0;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) ++open;
      mostAtOnce = std::max(mostAtOnce, open);
      QWidget* modal = QApplication::activeModalWidget();
      // Closing a window can turn the event loop again and fire this timer inside itself. The flag
      // keeps such a nested tick from recording and answering the same window twice.
      if (!modal || !modal->isVisible() || m_answering) return;
      m_answering = true;
      opened << modal->objectName();
      // A QMessageBox is a QDialog too, so it has to be tested first. Otherwise a question would
      // be rejected as a plain dialog and not answered through its No button.
      if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->button(QMessageBox::No)->click();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      m_answering = false;
    });
    m_poll.start();
  }

 private:
  QTimer m_poll;
  bool m_answering = false;
};

// QtTest runs init, one test and cleanup in turn, and does so for each data row, so every case
// starts with a new window, an empty store and no queued dice. The helpers above the slots work on
// whatever window m_game holds at that moment.
class Form1Test : public QObject {
  Q_OBJECT

 private:
  GameWindow m_game;

  // Reads the controls of the window open now. Pointers kept from before a call to OpenWindow
  // belong to a destroyed window, so the tests ask again each time.
  Form1Controls c() const { return m_game.c(); }

  void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

  // Rolls and waits until the roll is shown.
  void Roll(int die1, int die2) { QVERIFY(m_game.Roll(die1, die2, [&] { Click(c().image1); })); }

  // Compares the controls that tell the phases of a turn apart: ready to roll (picture shown, dice
  // hidden), revealing, waiting for a spot, and over (picture and dice all hidden). A mismatch
  // returns from this helper and marks the test as failed, but the caller's next lines still run.
  void CheckPhase(bool image1, bool rollEnabled, bool die1, bool die2, const QString& label,
                  const QString& status) {
    QCOMPARE(c().image1->isVisible(), image1);
    QCOMPARE(c().mnuGameRoll->isEnabled(), rollEnabled);
    QCOMPARE(c().rolled1->isVisible(), die1);
    QCOMPARE(c().rolled2->isVisible(), die2);
    QCOMPARE(c().rolledLabel->text(), label);
    QCOMPARE(c().statusPanel->text(), status);
  }

  void CheckSheetShown() {
    // The expected sheet is worked out afresh from the controller's board, so this proves that the
    // window agrees with ScoreBoard, not that the points are right. Fixed points are checked in
    // placementTellsWhatItCompleted.
    const ScoreSheet sheet = ScoreBoard(m_game.window->controller().state().board);
    for (int i = 0; i < 5; ++i) {
      const LineScore& row = sheet.rows[i];
      QCOMPARE(c().rowLabels[i]->isVisible(), row.complete);
      QCOMPARE(c().rowMarkers[i]->isVisible(), row.complete);
      QCOMPARE(c().rowLines[i]->isVisible(), row.complete);
      // An incomplete line has its label hidden, so its text is left unchecked.
      if (row.complete) QCOMPARE(c().rowLabels[i]->text(), QString::number(row.points));
      const LineScore& column = sheet.columns[i];
      QCOMPARE(c().columnLabels[i]->isVisible(), column.complete);
      QCOMPARE(c().columnMarkers[i]->isVisible(), column.complete);
      QCOMPARE(c().columnLines[i]->isVisible(), column.complete);
      if (column.complete) QCOMPARE(c().columnLabels[i]->text(), QString::number(column.points));
    }
    QCOMPARE(c().total->text(), QString::number(sheet.total));
  }

 private Q_SLOTS:
  void initTestCase() { InstallControlAccessibility(); }

  // With 1 ms per die a roll is over almost at once. Tests that act between the steps of the
  // reveal open a second window with longer pauses.
  void init() { OpenWindow(std::chrono::milliseconds(1)); }

  // It takes a parameter, so QtTest does not run it as a test although it stands among the slots.
  // Called inside a test it replaces the window, the dice and the store, so spies, queued dice and
  // stored scores have to come after it.
  void OpenWindow(std::chrono::milliseconds revealPause) {
    m_game.Open(revealPause);
    // The game takes no input in a window before it is exposed, so a click sent earlier would be
    // lost.
    QVERIFY(QTest::qWaitForWindowExposed(m_game.window.get()));
  }

  void cleanup() {
    // A window that is just closing gets time to go before leftovers are judged. NoModalLeftOver
    // then drops answers still armed, which would otherwise catch a window of the next test.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(NoModalLeftOver(), "a modal window the test waited for never opened");
    m_game.Close();
  }

  void firstViewIsAnEmptyBoard() {
    CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
    QCOMPARE(c().total->text(), QStringLiteral("0"));
    CheckSheetShown();
    for (int r = 1; r <= 5; ++r)
      for (int col = 1; col <= 5; ++col) {
        // The arrays count from 0, while object names, spoken names and the board's At() count
        // from 1: spots[0][0] is img1_1.
        const PictureControl* spot = c().spots[r - 1][col - 1];
        QCOMPARE(spot->objectName(), QStringLiteral("img%1_%2").arg(r).arg(col));
        // Picture 1 of the list stands for an empty spot. It cannot be mistaken for a value, since
        // a filled spot shows the picture numbered by its roll and two dice make at least 2.
        QVERIFY(spot->picture() == pictures::ImageList2(1));
        QCOMPARE(spot->accessibleName(), QStringLiteral("empty, %1 %2").arg(r).arg(col));
      }
    QCOMPARE(m_game.window->windowTitle(), QStringLiteral("Quintaro"));
  }

  // The reveal's steps, each told as it is shown: the first die, the second, the roll.
  void rollRevealsDieByDie() {
    // Reopened with long pauses, so that the checks below fall between the steps. The spies are
    // attached afterwards because the controller is a new one.
    OpenWindow(kRevealPause);
    m_game.random.QueueDice(6, 1);
    QSignalSpy shown(&m_game.controller(), &GameController::DieShown);
    QSignalSpy ready(&m_game.controller(), &GameController::RollReady);
    Click(c().image1);
    // The first die appears within the click itself, with no turn of the event loop. Label and
    // status still read as before the roll.
    CheckPhase(false, false, true, false, QString(), QStringLiteral("Roll The Dice"));
    QCOMPARE(shown, (QList<QVariantList>{{1, 6}}));
    QVERIFY(c().rolled1->picture() == pictures::ImageList1(6));
    // The second die already has its picture while it is hidden; the next step merely shows it.
    QVERIFY(c().rolled2->picture() == pictures::ImageList1(1));
    QCOMPARE(c().rolled1->size(), QSize(50, 50));
    // The first DieShown is already in the spy, so this has to wait for a further one and cannot
    // go through Waited, which would return at once.
    QVERIFY(shown.wait(kEventTimeoutMs));
    QCOMPARE(shown, (QList<QVariantList>{{1, 6}, {2, 1}}));
    QVERIFY(ready.isEmpty());
    CheckPhase(false, false, true, true, QString(), QStringLiteral("Roll The Dice"));
    QVERIFY(Waited(ready));
    QCOMPARE(ready, (QList<QVariantList>{{7}}));
    CheckPhase(false, false, true, true, QStringLiteral("= 7"),
               QStringLiteral("Select A Location for the Roll on the Grid"));
    QCOMPARE(c().rolled1->accessibleName(), QStringLiteral("First die: 6"));
    QCOMPARE(c().rolled2->accessibleName(), QStringLiteral("Second die: 1"));

    // A second roll command while the roll waits changes nothing, from the menu or its key.
    const QStringList before = Snapshot(*m_game.window);
    c().mnuGameRoll->trigger();
    QTest::keyClick(m_game.window.get(), Qt::Key_R, Qt::ControlModifier);
    // The picture is hidden by now and a mouse could not reach it, so click() is called directly
    // to show that the command itself refuses.
    c().image1->click();
    QCOMPARE(Snapshot(*m_game.window), before);
    QCOMPARE(m_game.window->controller().state().roll, 7);
  }

  void placementShowsTheChipAndRescores() {
    Roll(6, 6);
    // spots[1][3] is row 2, column 4, which is what the spoken name and At(2, 4) say below.
    Click(c().spots[1][3]);
    QVERIFY(c().spots[1][3]->picture() == pictures::ImageList2(12));
    QCOMPARE(c().spots[1][3]->accessibleName(), QStringLiteral("12, 2 4"));
    QCOMPARE(m_game.window->controller().state().board.At(2, 4), 12);
    CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
  }

  void refusedClicksChangeNothing() {
    const QStringList fresh = Snapshot(*m_game.window);
    Click(c().spots[0][0]);  // no roll pending
    QCOMPARE(Snapshot(*m_game.window), fresh);

    Roll(1, 1);
    Click(c().spots[0][0]);
    // The new roll is 7 and the filled spot holds 2, so a click that wrongly overwrote it would
    // change the picture and be caught by the snapshot.
    Roll(3, 4);
    const QStringList pending = Snapshot(*m_game.window);
    Click(c().spots[0][0]);  // filled
    QCOMPARE(Snapshot(*m_game.window), pending);
    QCOMPARE(m_game.window->controller().state().roll, 7);
    Click(c().spots[0][1]);  // the same roll still goes to an empty spot
    QCOMPARE(m_game.window->controller().state().board.At(1, 2), 7);
  }

  // A whole game with fixed dice: every line's label, marker and line follow the sheet,
  // the end offers the total to the table once and shows it when it entered.
  void wholeGame() {
    QString highScoresWindow;
    QStringList told;  // the controller's events, in order, from the last placement on
    connect(&m_game.controller(), &GameController::RollPlaced, this, [&](const PlacedRoll& p) {
      told << QStringLiteral("placed %1 %2: total %3, %4 left").arg(p.row).arg(p.column).arg(p.total).arg(p.spotsLeft);
    });
    connect(&m_game.controller(), &GameController::RoundEnded, this,
            [&](int total, int rank) { told << QStringLiteral("ended %1 rank %2").arg(total).arg(rank); });
    connect(&m_game.controller(), &GameController::NewGameStarted, this, [&] { told << QStringLiteral("new game"); });
    for (int i = 0; i < 25; ++i) {
      // Drops the events of the first 24 turns, so that the list compared at the end holds the
      // last placement and the end of the round alone. An extra event or another order would fail
      // there.
      if (i == 24) told.clear();
      const int r = i / 5 + 1, col = i % 5 + 1;
      // die1 counts up 1, 2, 3 and so on while die2 counts down 3, 2, 1, 6, 5, 4, so the sums come
      // as three 4s and three 10s in turn. The first row is 4 4 4 10 10, which makes sure that
      // some lines score.
      const int die1 = 1 + (i * 7) % 6, die2 = 1 + (i * 5 + 2) % 6;
      Roll(die1, die2);
      // Armed before the click that ends the round, because the High Scores window opens from the
      // event loop after that click has returned.
      if (i == 24) CloseNextModalWithButton(QStringLiteral("OK"), &highScoresWindow);
      Click(c().spots[r - 1][col - 1]);
      QVERIFY(c().spots[r - 1][col - 1]->picture() == pictures::ImageList2(die1 + die2));
      CheckSheetShown();
      if (i < 24) CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
    }
    // Checked before the event loop runs again: the click itself ends the game on screen, and the
    // High Scores window comes after it.
    CheckPhase(false, false, false, false, QString(), QStringLiteral("Game Over!"));
    QVERIFY(WaitForAnswers());
    QCOMPARE(highScoresWindow, QStringLiteral("frmHighScores"));
    const ScoreSheet sheet = ScoreBoard(m_game.window->controller().state().board);
    QVERIFY(sheet.gameOver);
    QVERIFY(sheet.total > 0);
    // The store counts outermost updates that wrote, so score and stamp lines written together
    // make one save.
    QCOMPARE(m_game.store.updates, 1);
    QCOMPARE(m_game.store.values["HighScores/Score1"], std::to_string(sheet.total));
    // The fixed clock stands at 2024, 3, 7, 9, 5, 42: month, day and hour carry no leading zero,
    // the minute has two digits, and the seconds are left out.
    QCOMPARE(m_game.store.values["HighScores/User1"], std::string("2024/3/7 9:05"));
    QCOMPARE(told, (QStringList{QStringLiteral("placed 5 5: total %1, 0 left").arg(sheet.total),
                                QStringLiteral("ended %1 rank 1").arg(sheet.total)}));

    // The board keeps its values; nothing rolls; New Game now starts at once.
    const QStringList over = Snapshot(*m_game.window);
    c().image1->click();
    c().mnuGameRoll->trigger();
    Click(c().spots[0][0]);
    QCOMPARE(Snapshot(*m_game.window), over);
    // No answer is armed here. If a finished game still asked its question, the box would stay
    // open and WaitForAnswers would time out and return false.
    c().mnuNewGame->trigger();
    QVERIFY(WaitForAnswers());
    QVERIFY(!QApplication::activeModalWidget());
    CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
    QCOMPARE(c().total->text(), QStringLiteral("0"));
    for (const auto& row : c().spots)
      for (const PictureControl* spot : row) QVERIFY(spot->picture() == pictures::ImageList2(1));
    QCOMPARE(told.last(), QStringLiteral("new game"));
  }

  // A placement tells where it went, the lines it completed with their five values in line
  // order and their points (a line that scores nothing included), the total and the spots
  // left. Each case fills the spots given, in order; the last placement is the one told.
  void placementTellsWhatItCompleted_data() {
    QTest::addColumn<QList<QList<int>>>("placements");  // {row, column, value}
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("spotsLeft");
    QTest::newRow("no line") << QList<QList<int>>{{2, 4, 7}} << QStringList() << 0 << 24;
    // The last value goes into the middle of the row, so it is the fifth placement that completes
    // the line, not the one at its end.
    QTest::newRow("a row of five alike")
        << QList<QList<int>>{{3, 2, 8}, {3, 5, 8}, {3, 1, 8}, {3, 4, 8}, {3, 3, 8}}
        << QStringList{"row 3: 8 8 8 8 8 = 50"} << 50 << 20;
    // A complete line worth 0 is still told. The values were placed in columns 1, 2, 3, 5, 4 but
    // are listed in column order, 2 4 6 8 10.
    QTest::newRow("a row of nothing")
        << QList<QList<int>>{{1, 1, 2}, {1, 2, 4}, {1, 3, 6}, {1, 5, 10}, {1, 4, 8}}
        << QStringList{"row 1: 2 4 6 8 10 = 0"} << 0 << 20;
    QTest::newRow("a column, top to bottom")
        << QList<QList<int>>{{5, 2, 6}, {1, 2, 2}, {3, 2, 4}, {4, 2, 5}, {2, 2, 3}}
        << QStringList{"column 2: 2 3 4 5 6 = 40"} << 40 << 20;
    // The closing 9 at row 5, column 5 belongs to both lines: 25 for the row and 10 for the column
    // make 35. Nine of the 25 spots are filled, which leaves 16.
    QTest::newRow("its row and its column at once")
        << QList<QList<int>>{{5, 1, 9}, {5, 2, 9}, {5, 3, 4}, {5, 4, 4}, {1, 5, 3}, {2, 5, 3}, {3, 5, 3},
                             {4, 5, 12}, {5, 5, 9}}
        << QStringList{"row 5: 9 9 4 4 9 = 25", "column 5: 3 3 3 12 9 = 10"} << 35 << 16;
  }
  void placementTellsWhatItCompleted() {
    QFETCH(QList<QList<int>>, placements);
    QFETCH(QStringList, lines);
    QFETCH(int, total);
    QFETCH(int, spotsLeft);
    QSignalSpy placed(&m_game.controller(), &GameController::RollPlaced);
    for (const QList<int>& p : placements) {
      const auto [die1, die2] = DiceFor(p[2]);
      Roll(die1, die2);
      Click(c().spots[p[0] - 1][p[1] - 1]);
    }
    QCOMPARE(placed.size(), placements.size());
    // The spy keeps each argument as a QVariant, so the placement has to be taken out of it by
    // type.
    const auto told = placed.last().at(0).value<PlacedRoll>();
    QCOMPARE(QList<int>({told.row, told.column, told.value}), placements.last());
    QStringList completed;
    for (const CompletedLine& line : told.lines) {
      QStringList values;
      for (std::int16_t v : line.values) values << QString::number(v);
      completed << QStringLiteral("%1 %2: %3 = %4")
                       .arg(line.isRow ? "row" : "column")
                       .arg(line.number)
                       .arg(values.join(' '))
                       .arg(line.points);
    }
    QCOMPARE(completed, lines);
    QCOMPARE(int(told.total), total);
    QCOMPARE(told.spotsLeft, spotsLeft);
    QCOMPARE(c().total->text(), QString::number(total));
  }

  void roundThatDoesNotEnterShowsNothing() {
    for (int rank = 1; rank <= 5; ++rank) {
      // Five high scores fill the table, leaving no free rank for this round's total to take.
      m_game.store.values["HighScores/Score" + std::to_string(rank)] = "500";
      m_game.store.values["HighScores/User" + std::to_string(rank)] = "2020/1/1 0:00";
    }
    QSignalSpy ended(&m_game.controller(), &GameController::RoundEnded);
    for (int i = 0; i < 25; ++i) {
      Roll(1 + i % 6, 1);
      Click(c().spots[i / 5][i % 5]);
    }
    QCOMPARE(c().statusPanel->text(), QStringLiteral("Game Over!"));
    // The end is announced even when the total does not enter the table; rank 0 says so.
    QCOMPARE(ended, (QList<QVariantList>{{int(ScoreBoard(m_game.controller().state().board).total), 0}}));
    // The High Scores window would open from the event loop, so the loop has to run for a moment
    // before its absence means anything.
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    // An update is counted only if it wrote, so the end of a round saves the table even when the
    // total did not enter it.
    QCOMPARE(m_game.store.updates, 1);
  }

  // The menu shows what the store holds now, not what the game last held; closing the
  // window writes nothing.
  void menuReloadsTheTable() {
    // Put after the window has opened, so the table the game holds is out of date and 77 can be
    // shown only by reading the store again.
    m_game.store.Put(1, "77", "2025/1/1 0:00");
    QStringList shown;
    // This answer only looks; AnswerNextModal then closes the window, and that close must leave
    // the store's list of writes empty.
    AnswerNextModal([&](QWidget* modal) {
      for (int i = 0; i < 5; ++i)
        shown << modal->findChild<QLabel*>(QStringLiteral("lblHighScore%1").arg(i))->text();
    });
    c().mnuGameHigh->trigger();
    QVERIFY(WaitForAnswers());
    // Each label is the score, two spaces and the stamp. Ranks the store has no keys for read as 0
    // with an empty stamp, hence the trailing spaces.
    QCOMPARE(shown, QStringList({"77  2025/1/1 0:00", "0  ", "0  ", "0  ", "0  "}));
    QCOMPARE(m_game.window->controller().table().Rank(1).score, 77);
    QVERIFY(m_game.store.writes.empty());
  }

  // Reset Scores, from the menu or in the window that a finished round opened, empties the
  // table and the store, the entry this round has just made too.
  void resetScores_data() {
    QTest::addColumn<bool>("atTheEndOfARound");
    QTest::newRow("from the menu") << false;
    QTest::newRow("at the end of a round") << true;
  }
  void resetScores() {
    QFETCH(bool, atTheEndOfARound);
    m_game.store.Put(1, "300", "2020/1/1 0:00");
    auto pressReset = [](QWidget* modal) {
      QCOMPARE(modal->objectName(), QStringLiteral("frmHighScores"));
      // The button named CancelButton is the one that resets the scores.
      QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
    };
    if (atTheEndOfARound) {
      for (int i = 0; i < 25; ++i) {
        Roll(6, 6);
        if (i == 24) AnswerNextModal(pressReset);
        Click(c().spots[i / 5][i % 5]);
      }
      QCOMPARE(c().statusPanel->text(), QStringLiteral("Game Over!"));
    } else {
      AnswerNextModal(pressReset);
      c().mnuGameHigh->trigger();
    }
    QVERIFY(WaitForAnswers());
    QCOMPARE(m_game.window->controller().table(), HighScoreTable{});
    for (int rank = 1; rank <= 5; ++rank) {
      // Just rank 1 was put into the store beforehand, so a "0" for each of the five ranks shows
      // that the reset writes the whole table. A missing key would read as an empty string here.
      QCOMPARE(m_game.store.values["HighScores/Score" + std::to_string(rank)], std::string("0"));
      QCOMPARE(m_game.store.values["HighScores/User" + std::to_string(rank)], std::string());
    }
  }

  void questionsAreAskedAsDesigned_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("new game") << "mnuNewGame"
                              << "Are you sure you want to quit this game and start a new one?";
    QTest::newRow("exit") << "mnuGameExit" << "Are you sure you want to quit?";
  }

  void questionsAreAskedAsDesigned() {
    QFETCH(QString, command);
    QFETCH(QString, text);
    // One placement first, so that the board and the roll state differ from a fresh game. If No
    // started a new one, the snapshots would differ.
    Roll(2, 3);
    Click(c().spots[2][2]);
    const QStringList before = Snapshot(*m_game.window);
    QuestionSeen seen;
    AnswerQuestion(QMessageBox::No, &seen);
    // Commands are looked up by object name, so the names in the data table have to match those of
    // the menu actions.
    m_game.window->findChild<QAction*>(command)->trigger();
    QVERIFY(WaitForAnswers());
    QCOMPARE(seen.title, QStringLiteral("Quintaro"));
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, QMessageBox::Yes);
    // No leaves every control as it was.
    QCOMPARE(Snapshot(*m_game.window), before);
    QCOMPARE(m_game.quits, 0);
  }

  // The question comes even when nothing has been rolled yet. A finished game is the case that
  // starts anew without asking, as wholeGame shows.
  void newGameRightAfterStartAsks() {
    bool asked = false;
    AnswerNextModal([&](QWidget* modal) {
      asked = true;
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    Click(c().newGame);
    QVERIFY(WaitForAnswers());
    QVERIFY(asked);
    CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
  }

  void exitYesEndsTheProgram() {
    AnswerQuestion(QMessageBox::Yes);
    QTest::keyClick(m_game.window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(WaitForAnswers());
    // The game's quit service just counts here, so the test goes on running and can look at the
    // window after the end.
    QCOMPARE(m_game.quits, 1);
    // Nothing runs after the end.
    const QStringList after = Snapshot(*m_game.window);
    c().image1->click();
    // Far longer than the 1 ms pauses, so a roll started by the click above would have changed the
    // snapshot by now.
    QTest::qWait(80);
    QCOMPARE(Snapshot(*m_game.window), after);
  }

  void shortcutsActLikeTheirEntries() {
    QVERIFY(m_game.Roll(2, 3, [&] {
      QTest::keyClick(m_game.window.get(), Qt::Key_R, Qt::ControlModifier);
      // Checked inside the command, before any wait: the shortcut has to start the roll at once,
      // as a click on the picture does.
      QVERIFY(!c().image1->isVisible());
    }));
    QCOMPARE(c().rolledLabel->text(), QStringLiteral("= 5"));
    Click(c().spots[4][4]);

    QString opened;
    CloseNextModalWithButton(QStringLiteral("OK"), &opened);
    QTest::keyClick(m_game.window.get(), Qt::Key_F1);
    QVERIFY(WaitForAnswers());
    QCOMPARE(opened, QStringLiteral("frmHelp"));
    // A shortcut acts in the active window, and the help window was that one until it closed.
    // Without this wait Ctrl+N could arrive too early and do nothing.
    m_game.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));

    bool asked = false;
    AnswerNextModal([&](QWidget* modal) {
      asked = true;
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    QTest::keyClick(m_game.window.get(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(WaitForAnswers());
    QVERIFY(asked);
  }

  void menusReadAsDesigned() {
    const QList<QAction*> top = m_game.window->menuBar()->actions();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("&Game"));
    QCOMPARE(top[1]->text(), QStringLiteral("&Help"));
    QStringList game, help;
    // Each entry is written as its text, a bar and its shortcut, so one without a shortcut ends in
    // a bare bar, and a separator is a dash.
    for (QAction* a : top[0]->menu()->actions())
      game << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
    for (QAction* a : top[1]->menu()->actions()) help << a->text() + QLatin1Char('|') + a->shortcut().toString();
    QCOMPARE(game, (QStringList{"&New Game|Ctrl+N", "&Roll Dice|Ctrl+R", "High Scores|", "-", "E&xit|Ctrl+Q"}));
    QCOMPARE(help, (QStringList{"How To Play|F1", "&About Quintaro|"}));
  }

  // The reveal: spot clicks wait for the roll to be shown, a modal window holds the reveal
  // until it closes, and a confirmed new game ends it.
  void spotClicksWaitForTheReveal() {
    OpenWindow(kRevealPause);
    m_game.random.QueueDice(2, 2);
    QSignalSpy shown(&m_game.controller(), &GameController::DieShown);
    QSignalSpy ready(&m_game.controller(), &GameController::RollReady);
    Click(c().image1);
    // This click falls into the first pause, and the one after the wait falls into the second.
    // Both are refused, and the roll reaches the board only with the click made after RollReady.
    Click(c().spots[0][0]);
    QVERIFY(shown.wait(kEventTimeoutMs));
    Click(c().spots[0][0]);
    QCOMPARE(m_game.window->controller().state().board.At(1, 1), 0);
    QVERIFY(Waited(ready));
    Click(c().spots[0][0]);
    QCOMPARE(m_game.window->controller().state().board.At(1, 1), 4);
  }

  void modalWindowHoldsTheReveal_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("closeWith");
    QTest::newRow("how to play") << "mnuHelpHow" << "OK";
    QTest::newRow("about") << "mnuHelpAbout" << "OK";
    QTest::newRow("high scores") << "mnuGameHigh" << "OK";
    QTest::newRow("question answered no") << "mnuNewGame" << "&No";
  }

  void modalWindowHoldsTheReveal() {
    QFETCH(QString, entry);
    QFETCH(QString, closeWith);
    // Pauses long enough that the window, which opens from the event loop, is surely open
    // before the first pause ends, even on a loaded machine.
    OpenWindow(std::chrono::milliseconds(300));
    m_game.random.QueueDice(5, 6);
    Click(c().image1);
    // Attached after the click on purpose: the first die is told within the click, so what this
    // spy waits for below is the second die.
    QSignalSpy shown(&m_game.controller(), &GameController::DieShown);
    QSignalSpy ready(&m_game.controller(), &GameController::RollReady);
    bool heldWhileOpen = false;
    AnswerNextModal([&](QWidget* modal) {
      // With pauses of 300 ms the second die would appear after 300 ms and the roll after 600 ms,
      // both inside these 800 ms, if the open window did not hold them back.
      QTest::qWait(800);  // several pauses' worth
      heldWhileOpen = c().rolled1->isVisible() && !c().rolled2->isVisible() && c().rolledLabel->text().isEmpty();
      for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (b->text() == closeWith) return b->click();
      QFAIL("button not found");
    });
    m_game.window->findChild<QAction*>(entry)->trigger();
    QVERIFY(WaitForAnswers());
    QVERIFY(heldWhileOpen);
    // The held step may already have come while WaitForAnswers was running the event loop, so
    // Waited accepts both cases.
    QVERIFY(Waited(shown));
    QVERIFY(c().rolled2->isVisible());
    QCOMPARE(c().rolledLabel->text(), QString());
    QVERIFY(Waited(ready));
    QCOMPARE(c().rolledLabel->text(), QStringLiteral("= 11"));
  }

  void confirmedNewGameEndsTheReveal() {
    OpenWindow(kRevealPause);
    m_game.random.QueueDice(3, 3);
    Click(c().image1);
    AnswerQuestion(QMessageBox::Yes);
    c().mnuNewGame->trigger();
    QVERIFY(WaitForAnswers());
    CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
    // Two pauses are the whole length of a reveal, so one that went on behind the new game would
    // show its die or its roll by now. The phase is therefore checked a second time.
    QTest::qWait(2 * kRevealPause.count());
    CheckPhase(true, true, false, false, QString(), QStringLiteral("Roll The Dice"));
    QCOMPARE(m_game.window->controller().state().roll, 0);
  }

  // Input that a busy machine hands over in one burst, behind a command that asked for a
  // window: none of it acts before that window has opened and closed, and no second modal
  // window opens over the first. The board is full but for its last spot, a roll waits.
  void inputWaitsForTheWindowItsCommandAskedFor_data() {
    // Each step of a burst is a kind and a target joined by a colon: "click" and "focus" take an
    // object name, "key" takes a key sequence.
    QTest::addColumn<QStringList>("burst");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("roundEnds");
    auto row = [](const char* name, QStringList burst, const char* window, bool ends) {
      QTest::newRow(name) << burst << QString::fromLatin1(window) << ends;
    };
    row("click on New Game, then the last spot", {"click:imgNewGame", "click:img5_5"}, "question", false);
    row("Ctrl+N, then the last spot", {"key:Ctrl+N", "click:img5_5"}, "question", false);
    row("F1, then the last spot", {"key:F1", "click:img5_5"}, "frmHelp", false);
    row("Ctrl+Q, then the last spot", {"key:Ctrl+Q", "click:img5_5"}, "question", false);
    row("Space on New Game, then Enter on the last spot",
        {"focus:imgNewGame", "key:Space", "focus:img5_5", "key:Return"}, "question", false);
    // Here the first input ends the round, so the window to come is High Scores. Ctrl+Q and New
    // Game arrive behind it and must not add a question of their own.
    row("the last spot, then Ctrl+Q and a click on New Game",
        {"click:img5_5", "key:Ctrl+Q", "click:imgNewGame"}, "frmHighScores", true);
    row("the last spot, then F1 and Ctrl+N", {"click:img5_5", "key:F1", "key:Ctrl+N"}, "frmHighScores", true);
    // Neither key asks for a window: Tab would move the focus and Alt+G would open the Game menu,
    // which the focus and popup checks at the end look for.
    row("F1, then Tab and Alt+G", {"key:F1", "key:Tab", "key:Alt+G"}, "frmHelp", false);
  }
  void inputWaitsForTheWindowItsCommandAskedFor() {
    QFETCH(QStringList, burst);
    QFETCH(QString, window);
    QFETCH(bool, roundEnds);
    OpenWindow(std::chrono::milliseconds(1));
    // WindowKey sends to the focused window, so this one has to be active before the burst.
    QVERIFY(QTest::qWaitForWindowActive(m_game.window.get()));
    for (int i = 0; i < 24; ++i) {
      Roll(1 + i % 6, 1 + i / 6);
      Click(c().spots[i / 5][i % 5]);
    }
    Roll(3, 3);
    // A copy, since the state is compared with itself after the burst; a reference would follow
    // the changes and prove nothing.
    const GameState before = m_game.window->controller().state();
    QWidget* const focused = m_game.window->focusWidget();

    WindowWatch watch;
    // All of it in one go, as the window system delivers what it queued while the game was
    // held up; only then does the event loop turn.
    for (const QString& input : burst) {
      const QString how = input.section(QLatin1Char(':'), 0, 0), what = input.section(QLatin1Char(':'), 1);
      if (how == QLatin1String("click")) {
        // Goes through the window, not straight to the widget as Click does, so modality and the
        // toolkit's own handling apply as they would to real input.
        WindowClick(m_game.window->findChild<QWidget*>(what));
      } else if (how == QLatin1String("focus")) {
        m_game.window->findChild<QWidget*>(what)->setFocus(Qt::TabFocusReason);
      } else {
        const QKeySequence keys(what);
        WindowKeyClick(static_cast<Qt::Key>(keys[0].key()), keys[0].keyboardModifiers());
      }
    }
    QVERIFY2(!QApplication::activeModalWidget(), "the window opened before its command returned");
    // This is the first turn of the event loop since the burst, so the window opens now and the
    // watch records and closes it.
    QTRY_COMPARE(watch.opened, QStringList{window});
    QTest::qWait(100);  // nothing else opens once it has closed
    QCOMPARE(watch.opened, QStringList{window});
    QCOMPARE(watch.mostAtOnce, 1);
    // Ctrl+Q is either answered No by the watch or dropped behind another window, so no row may
    // end the program.
    QCOMPARE(m_game.quits, 0);
    // Keys that move the focus or open a menu are held back as well.
    QVERIFY(!QApplication::activePopupWidget());
    // Rows with a focus step move the focus themselves, so it can be compared only in the others.
    if (!burst.join(QLatin1Char(' ')).contains(QLatin1String("focus:"))) QCOMPARE(m_game.window->focusWidget(), focused);
    const GameState& after = m_game.window->controller().state();
    QCOMPARE(IsBoardFull(after.board), roundEnds);
    if (!roundEnds) {
      // The roll of 6 is still waiting and the board is unchanged: the click on the last spot was
      // dropped, not kept until the window had closed.
      QCOMPARE(after.roll, before.roll);
      QVERIFY(after.board == before.board);
      QCOMPARE(c().statusPanel->text(), QStringLiteral("Select A Location for the Roll on the Grid"));
    } else {
      QCOMPARE(c().statusPanel->text(), QStringLiteral("Game Over!"));
    }
  }

  void closingEndsTheProgramWhateverIsOpen() {
    OpenWindow(kRevealPause);
    m_game.random.QueueDice(1, 2);
    Click(c().image1);
    // Closes the game window from inside the About window's own loop, while the reveal is still
    // under way. The program has to end once, however many things were open.
    AnswerNextModal([&](QWidget*) { m_game.window->close(); });
    c().mnuHelpAbout->trigger();
    QVERIFY(WaitForAnswers());
    QCOMPARE(m_game.quits, 1);
    // The reveal must not go on after the close. The controls can still be read because m_game
    // owns the window until cleanup.
    QTest::qWait(2 * kRevealPause.count());
    QVERIFY(!c().rolled2->isVisible());
  }

  void accessiblePressActsLikeAClick() {
    QAccessibleInterface* roll = QAccessible::queryAccessibleInterface(c().image1);
    QVERIFY(roll && roll->actionInterface());
    QCOMPARE(roll->role(), QAccessible::Button);
    QCOMPARE(roll->text(QAccessible::Name), QStringLiteral("Roll"));
    QVERIFY(roll->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(m_game.Roll(4, 4, [&] { roll->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }));
    QCOMPARE(c().rolledLabel->text(), QStringLiteral("= 8"));
    QAccessibleInterface* spot = QAccessible::queryAccessibleInterface(c().spots[2][1]);
    // AfterEvent accepts the placement whether it comes within the press or from the event loop
    // later.
    QVERIFY(m_game.AfterEvent(&GameController::RollPlaced, [&] {
      spot->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }));
    QCOMPARE(spot->text(QAccessible::Name), QStringLiteral("8, 3 2"));
  }

  // Every spot is drawn in front of every marker and line, the dice in front of the roll
  // picture, and the roll picture in front of the roll label.
  void stackingOrder() {
    // The order of a widget's children is their stacking order: a later one is drawn over an
    // earlier one.
    const QObjectList order = m_game.window->centralWidget()->children();
    auto at = [&](const QString& name) {
      for (int i = 0; i < order.size(); ++i)
        if (order[i]->objectName() == name) return i;
      return -1;
    };
    // Ends as the lowest index of the 25 spots. A spot that is not found counts as -1, and the
    // comparisons below then fail.
    int backmostSpot = order.size();
    for (int r = 1; r <= 5; ++r)
      for (int col = 1; col <= 5; ++col) backmostSpot = std::min(backmostSpot, at(QStringLiteral("img%1_%2").arg(r).arg(col)));
    for (const char* kind : {"img_row", "img_col", "lin_row", "lin_col", "lbl_row", "lbl_col"})
      for (int i = 1; i <= 5; ++i) {
        const int index = at(QLatin1String(kind) + QString::number(i));
        QVERIFY2(index >= 0 && index < backmostSpot, kind);
      }
    QVERIFY(at("imgRolled1") > at("Image1"));
    QVERIFY(at("Image1") > at("lblRolled"));
    QVERIFY(at("imgNewGame") > backmostSpot);
    // The drawn picture agrees: a row line shows only in the gaps between its spots.
    for (int col = 1; col <= 5; ++col) {
      // Five placements fill row 2, which shows its line, so that there is something to see in the
      // gaps.
      Roll(3, 3);
      Click(c().spots[1][col - 1]);
    }
    QVERIFY(c().rowLines[1]->isVisible());
    const QImage shot = m_game.window->centralWidget()->grab().toImage();
    const QPoint middleOfSpot = c().spots[1][2]->geometry().center();
    QVERIFY(shot.pixelColor(middleOfSpot) != QColor(Qt::black));
    // Halfway between the right edge of the third spot and the left edge of the fourth, at the
    // height of their centres, where the row's line runs. Black here and another colour at the
    // centre of the spot mean that the spot covers the line.
    const QPoint gap((c().spots[1][2]->geometry().right() + c().spots[1][3]->geometry().left()) / 2, middleOfSpot.y());
    QCOMPARE(shot.pixelColor(gap), QColor(Qt::black));
  }
};

}  // namespace

// Makes the QApplication the widgets need before the tests run. The moc include below has to
// follow the class, since it holds the meta-object through which QtTest finds the slots.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
