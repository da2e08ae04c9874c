// SPDX-License-Identifier: MIT
#include "player.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>

#include "engine/high_scores.h"
#include "engine/scoring.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"
#include "ui/main/layout.h"
#include "ui/style.h"

namespace quintaro::robustness {

namespace {

// Plays a stream of actions against a real game window and checks that the window, the engine
// state and the stored high scores still agree with a small model of the rules. Play pulls actions
// from the source and hands them to Step, which captures the situation, predicts the outcome,
// performs the action and verifies the result. A modal window runs its own event loop inside Step,
// so a timer armed there picks it up and DriveModal calls Step again for the actions that answer
// it. The first broken rule sets m_stop, which unwinds these nested loops.
const QString kRollTheDice = QStringLiteral("Roll The Dice");
const QString kSelectLocation = QStringLiteral("Select A Location for the Roll on the Grid");
const QString kGameOver = QStringLiteral("Game Over!");
const QString kNewGameQuestion =
    QStringLiteral("Are you sure you want to quit this game and start a new one?");
const QString kExitQuestion = QStringLiteral("Are you sure you want to quit?");
const QString kQuestion = QStringLiteral("question");
const std::string kStamp = "2024/3/7 9:05";  // the fixed clock's

// Longest run of event-loop passes a reveal may take once nothing holds it.
constexpr int kMaxRevealPasses = 8;

// Pads the numbers to three places so that two boards in one report line up, and parts the rows
// with a slash. An empty spot prints as 0.
QString BoardText(const Board& board) {
  QString text;
  for (int r = 1; r <= kBoardSize; ++r) {
    if (r > 1) text += QLatin1String(" / ");
    for (int c = 1; c <= kBoardSize; ++c) text += QString::number(board.At(r, c)).rightJustified(3);
  }
  return text;
}

QString StateText(const GameState& state) {
  return QStringLiteral("board [%1], roll %2").arg(BoardText(state.board)).arg(state.roll);
}

// isHidden looks at the widget's own flag and not at its parents, so a control still counts as
// shown while the game window is minimised. isVisible would tie the answer to the state of the
// whole window.
bool Shown(const QWidget* w) { return !w->isHidden(); }
QString ShownText(bool shown) { return shown ? QStringLiteral("shown") : QStringLiteral("hidden"); }

// Index 13 gives spots[2][3], the fourth spot of the third row. From 31 to 60 come six groups of
// five: 47 gives group 16 / 5 = 3 and place 16 % 5 = 1, the second column marker. The two single
// controls at 61 and 62 must leave through the switch, before that arithmetic. The caller keeps
// the index from 0 to kClickTargets - 1.
QWidget* ControlByIndex(const Form1Controls& c, int index) {
  if (index < 25) return c.spots[index / 5][index % 5];
  switch (index) {
    case 25:
      return c.image1;
    case 26:
      return c.newGame;
    case 27:
      return c.rolled1;
    case 28:
      return c.rolled2;
    case 29:
      return c.rolledLabel;
    case 30:
      return c.total;
    case 61:
      return c.line1;
    case 62:
      return c.statusBar;
    default:
      break;
  }
  const int group = (index - 31) / 5, i = (index - 31) % 5;
  switch (group) {
    case 0:
      return c.rowLabels[i];
    case 1:
      return c.columnLabels[i];
    case 2:
      return c.rowMarkers[i];
    case 3:
      return c.columnMarkers[i];
    case 4:
      return c.rowLines[i];
    default:
      return c.columnLines[i];
  }
}

// A question's buttons are told apart by their role, so the result does not depend on the caption,
// which may carry a mnemonic or a translation. The designed windows' buttons go by object name.
// PerformModal compares these strings with "Yes" and "CancelButton", so they are part of the rules
// and not just report text.
QString ButtonName(QWidget* modal, QAbstractButton* button) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    switch (box->standardButton(button)) {
      case QMessageBox::Yes:
        return QStringLiteral("Yes");
      case QMessageBox::No:
        return QStringLiteral("No");
      default:
        return button->text();
    }
  }
  return button->objectName();
}

// The scores the store holds, rank 1 first, as the table would load them.
HighScoreTable StoredTable(testing::MemoryStore& store) {
  HighScoreTable table;
  LoadHighScores(table, store);
  return table;
}

}  // namespace

// The outcome of one modal window. It lives on the stack of OnModalHook while the window is
// driven: the nested Verify fills it through m_records, and a copy then goes to the action that
// opened the window, which reads yes and reset from it.
struct Player::ModalRecord {
  QString name;
  QString text;    // a question's
  QString answer;  // the button, "close box", "Escape", or how the window went otherwise
  bool yes = false;
  bool reset = false;
};

// What held just before an action. Verify compares it with the situation afterwards, so it is
// captured before Predict and Perform run. The screen board is read from the pictures and not from
// the engine, which lets a change on screen be noticed even if the engine's own state is right.
struct Player::Before {
  GameState state;
  bool revealing = false;
  bool ended = false;
  bool minimised = false;
  bool secondDie = false;
  Board screen;
};

// What an action should lead to. Predict fills it before anything happens, PerformModal adds the
// part about an answer, and Verify reads it. An empty modal means that no modal window may open,
// and an unset closes means that both outcomes are accepted.
struct Player::Expectation {
  Effect effect = Effect::Nothing;
  QString target;                  // what the click landed on, for the report
  int row = 0, column = 0;         // the spot it landed on
  std::optional<GameState> state;  // the state after, unless it waits on an answer
  QString modal;                   // the modal window this action must open, if any
  QString question;
  bool finishesGame = false;
  bool entersTable = false;
  int total = 0;
  // The answer to a modal window: does it close, and what does it do.
  std::optional<bool> closes;
  bool yes = false;
  bool reset = false;
  QString answer;
  // A guarded pointer, because the answer may destroy the window: a null pointer here counts as
  // closed in Verify.
  QPointer<QWidget> answered;
};

Player::Player(ActionSource& source) : m_source(source) {}

// The window goes first, while the random source, clock and store it was given still exist. The
// pass of the event loop then delivers what was still queued before those members go too.
Player::~Player() {
  m_window.reset();
  QCoreApplication::processEvents();
}

// Keeps the first failure and ignores later ones, which are often just its consequences. The
// action count stored with it tells how far the sequence had run, and m_stop ends Play and any
// DriveModal loop that is still open.
void Player::Fail(const QString& rule, const QString& detail) {
  if (m_failure) return;
  m_failure = Failure{rule, detail, m_figures.actions};
  m_stop = true;
}

// Starts a fresh game window on the same store, so the scores carry over: m_totals is left alone
// here, and the table check below expects the new window to have loaded what earlier windows
// saved. The old window is destroyed before its successor is built.
void Player::OpenWindow() {
  m_window.reset();
  m_random.values.clear();
  // The window gets the player's own random source, clock and store, and a delay of zero. Its quit
  // callback just counts and sets m_ended, so that the process lives on and Play can open the next
  // window.
  GameServices services{&m_random, &m_clock, &m_store, std::chrono::milliseconds(0), [this] {
                          ++m_quits;
                          m_ended = true;
                        }};
  m_window = std::make_unique<Form1>(std::move(services));
  m_window->show();
  m_window->activateWindow();
  if (!QTest::qWaitForWindowActive(m_window.get()))
    Fail(QStringLiteral("window active"), QStringLiteral("the new window did not become active"));
  m_ended = false;
  // Zero means that no roll has been seen in this window yet, and CheckScreen then leaves the
  // faces of the dice unchecked.
  m_die1 = m_die2 = 0;
  m_secondDieSeen = false;
  m_revealPasses = 0;
  ++m_figures.windows;

  const GameController& controller = m_window->controller();
  Expect(controller.state() == GameState{} && !controller.isRevealing(), QStringLiteral("first view"),
         [&] { return QStringLiteral("a new window starts with %1").arg(StateText(controller.state())); });
  Expect(controller.table() == StoredTable(m_store), QStringLiteral("table loaded at start"),
         [&] { return QStringLiteral("the window's table differs from the store's"); });
  CheckScreen();
  CheckLayout();
  CheckTable();
}

void Player::Play() {
  OpenWindow();
  // The source can run out here or inside a modal window; DriveModal reports the second case
  // through m_dry. A game window that has quit is replaced, so that a sequence can go on past an
  // exit.
  while (!m_stop && !m_dry) {
    const std::optional<Action> action = m_source.Next(Now());
    if (!action) break;
    Step(*action);
    if (m_ended && !m_stop) OpenWindow();
  }
  m_window.reset();
}

// Tells the source what it can act on. Just the innermost driven window is reported, and only
// while it exists: the guarded pointer turns null if the window is destroyed before DriveModal has
// taken it off the list.
Situation Player::Now() const {
  Situation s;
  if (!m_driven.empty() && m_driven.back()) {
    s.modal = m_driven.back();
    s.modalName = s.modal->objectName();
    s.modalButtons = static_cast<int>(s.modal->findChildren<QPushButton*>().size());
  }
  s.minimised = m_window->isMinimized();
  s.state = m_window->controller().state();
  s.revealing = m_window->controller().isRevealing();
  return s;
}

Player::Before Player::Capture() const {
  Before b;
  b.state = m_window->controller().state();
  b.revealing = m_window->controller().isRevealing();
  b.ended = m_ended;
  b.minimised = m_window->isMinimized();
  const Form1Controls& c = m_window->controls();
  b.secondDie = Shown(c.rolled2);
  for (int r = 1; r <= kBoardSize; ++r)
    for (int col = 1; col <= kBoardSize; ++col) {
      const pictures::Picture p = c.spots[r - 1][col - 1]->picture();
      // The index of a chip's picture is the roll it stands for, so picture 8 reads as 8. Picture
      // 1 is the empty spot and becomes 0, as in the engine's board; two dice cannot total 1, so
      // nothing is lost.
      b.screen.Set(r, col, static_cast<std::int16_t>(p.index == 1 ? 0 : p.index));
    }
  return b;
}

// Returns a point in the window's coordinates, since both childAt in Predict and Click in Perform
// expect those. The two calls must yield the same point, or the prediction would be for another
// control. For a ClickPoint, a = 350 in a client area 300 pixels wide gives 300 * 350 / 1000 =
// 105.
QPoint Player::ClickPoint(const Action& action) const {
  if (action.kind == Kind::Click) {
    QWidget* control = ControlByIndex(m_window->controls(), action.a);
    return control->mapTo(m_window.get(), control->rect().center());
  }
  const QWidget* client = m_window->centralWidget();
  const QPoint inClient(client->width() * action.a / 1000, client->height() * action.b / 1000);
  return client->mapTo(m_window.get(), inClient);
}

// Sends a press and a release at a point given in the window's own coordinates.
void Player::Click(QWidget* window, QPoint at) {
  // Through the window system, so that what is clicked is what is on top at that point,
  // and a window behind a modal one takes nothing. The event loop does not run: a reveal
  // moves on only when the stream lets it.
  QWindow* handle = window->windowHandle();
  const QPointF global = handle->mapToGlobal(at);
  // Stamped a second apart (never a double click), on a clock that runs at least as fast as
  // the real one: the game judges by the stamp whether a click came after the window it lands
  // in was on screen.
  static QElapsedTimer sinceLast;
  // If 30 ms have passed since the last click, the stamp moves on by 1030, so it gains a full
  // second on the real clock with each click. The first click has no earlier one to measure from
  // and adds just 1000; the line below then starts the timer.
  m_mouseTime += 1000 + static_cast<unsigned long>(sinceLast.isValid() ? sinceLast.restart() : 0);
  if (!sinceLast.isValid()) sinceLast.start();
  qt_handleMouseEvent(handle, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                      Qt::NoModifier, static_cast<int>(m_mouseTime));
  // The press alone may have taken the window's native handle away, and then there is nothing to
  // send the release to.
  if (!window->windowHandle()) return;
  // The button state describes the moment after the event, so a release says that no button is
  // held and names the left one as the button that changed.
  qt_handleMouseEvent(handle, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      Qt::NoModifier, static_cast<int>(m_mouseTime));
}

// Runs one action from prediction to check. It is re-entered: if the action opens a modal window,
// DriveModal calls Step for the answers before Perform or sendPostedEvents below returns. The
// inner actions are therefore verified first, and this one once its window has gone.
void Player::Step(const Action& action) {
  ++m_figures.actions;
  const Before before = Capture();
  Expectation expect = Predict(action, before);
  // An action that makes no sense in the present situation is counted and dropped, so a sequence
  // stays playable when others are deleted around it. It adds nothing to the per-kind figures.
  if (expect.effect == Effect::Skipped) {
    ++m_figures.skipped;
    return;
  }
  ++m_figures.perKind[KindName(action)];

  std::vector<ModalRecord> opened;
  // Each level collects the windows its own action opened. The outer list is put back before
  // Verify, so a window opened further in is not charged to the outer action.
  std::vector<ModalRecord>* outer = std::exchange(m_opened, &opened);
  ++m_depth;
  // Whatever modal window this action opens is answered from inside its own loop.
  QTimer hook;
  hook.setSingleShot(true);
  hook.setInterval(0);
  QObject::connect(&hook, &QTimer::timeout, [this, &hook] { OnModalHook(hook); });
  hook.start();
  if (CarriesDice(action.kind)) {
    // Queues just this action's two dice. What is left over is cleared again after the action, so
    // that a roll the game refused cannot hand its dice to a later one.
    m_random.values.clear();
    m_random.QueueDice(action.die1, action.die2);
  }
  Perform(action, expect);
  // A command that may open a modal window runs from the event loop once the action has
  // returned: it runs here, with the hook still armed for its window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  m_random.values.clear();
  // The hook is a local object and may still be running if no window came up.
  hook.stop();
  --m_depth;
  m_opened = outer;
  if (m_stop) return;
  Verify(action, before, expect, opened);
}

// Works out from the rules alone what the action should do, without touching the window. The one
// lasting change is to m_totals, when a placement fills the board. The lambdas hold the effects
// that can be reached in several ways, by a click, the menu or a key.
Player::Expectation Player::Predict(const Action& action, const Before& before) {
  Expectation e;
  const bool inModal = !m_driven.empty();
  const bool playable = !inModal && !before.minimised;
  const Form1Controls& c = m_window->controls();
  const GameState& s = before.state;
  const Phase phase = PhaseOf(s);
  auto skipped = [] {
    Expectation none;
    none.effect = Effect::Skipped;
    return none;
  };
  auto roll = [&] {
    e.effect = Effect::Roll;
    e.state = s;
    // Dice 3 and 5 give a roll of 8. In the other phases the state stays as it was, so a second
    // roll before the first is placed, or one after the game is over, is expected to do nothing.
    if (phase == Phase::AwaitingRoll) e.state->roll = static_cast<std::int16_t>(action.die1 + action.die2);
  };
  auto newGame = [&] {
    e.effect = Effect::NewGame;
    // A finished game has nothing to lose, so a new one starts without a question.
    if (IsBoardFull(s.board)) {
      e.state = GameState{};
    } else {
      e.state.reset();  // the answer decides
      e.modal = kQuestion;
      e.question = kNewGameQuestion;
    }
  };
  // The state is expected to be unchanged if the answer is No. After a Yes the window has ended,
  // and Verify stops before it compares states.
  auto exit = [&] {
    e.effect = Effect::Exit;
    e.state = s;
    e.modal = kQuestion;
    e.question = kExitQuestion;
  };
  auto modal = [&](Effect effect, const char* name) {
    e.effect = effect;
    e.state = s;
    e.modal = QLatin1String(name);
  };

  switch (action.kind) {
    case Kind::Click:
    case Kind::ClickPoint: {
      if (before.minimised) return skipped();
      e.effect = Effect::Nothing;
      e.state = s;
      if (inModal) return e;  // the game window is blocked
      // childAt gives what lies on top at that point and passes over hidden children, so a hidden
      // Image1 cannot be hit. A null result is bare window, where nothing should happen.
      QWidget* hit = m_window->childAt(ClickPoint(action));
      e.target = hit ? hit->objectName() : QStringLiteral("nothing");
      for (int r = 1; r <= kBoardSize; ++r)
        for (int col = 1; col <= kBoardSize; ++col)
          if (hit == c.spots[r - 1][col - 1]) {
            e.effect = Effect::Spot;
            e.row = r;
            e.column = col;
            // A placement needs a pending roll, a finished reveal and an empty spot. If one of
            // these is missing the click still counts as a Spot, but e.state keeps the old state,
            // so Verify fails a game that accepts it.
            if (phase == Phase::AwaitingPlacement && !before.revealing && s.board.At(r, col) == 0) {
              e.state->board.Set(r, col, s.roll);
              e.state->roll = 0;
              if (IsBoardFull(e.state->board)) {
                e.finishesGame = true;
                e.total = ScoreBoard(e.state->board).total;
                std::vector<int> best = m_totals;
                std::sort(best.rbegin(), best.rend());
                // With totals of 50, 40, 30, 20 and 10 the fifth is 10: a new 10 stays out and an
                // 11 gets in. While there are fewer than five totals the bar is 0, so a total of 0
                // does not enter even an empty table.
                const int fifth = best.size() >= kHighScoreRanks ? best[kHighScoreRanks - 1] : 0;
                e.entersTable = e.total > fifth;
                if (e.entersTable) e.modal = QStringLiteral("frmHighScores");
                // The table is written before the High Scores window opens.
                m_totals.push_back(e.total);
              }
            }
          }
      if (hit == c.image1) roll();
      if (hit == c.newGame) newGame();
      return e;
    }
    case Kind::Menu:
      if (!playable) return skipped();
      switch (action.a) {
        case kMenuNewGame:
          newGame();
          break;
        case kMenuRoll:
          roll();
          break;
        case kMenuHighScores:
          modal(Effect::HighScores, "frmHighScores");
          break;
        case kMenuExit:
          exit();
          break;
        case kMenuHowToPlay:
          modal(Effect::HowToPlay, "frmHelp");
          break;
        default:
          modal(Effect::About, "frmAbout");
          break;
      }
      return e;
    case Kind::Key:
      if (!playable) return skipped();
      switch (action.a) {
        case kKeyNewGame:
          newGame();
          break;
        case kKeyRoll:
          roll();
          break;
        case kKeyExit:
          exit();
          break;
        default:
          modal(Effect::HowToPlay, "frmHelp");
          break;
      }
      return e;
    case Kind::Resize:
    case Kind::WmResize:
      // Unlike minimising, maximising and restoring, a resize is also tried while a modal window
      // is open.
      if (before.minimised) return skipped();
      e.state = s;
      return e;
    case Kind::Minimise:
    case Kind::Maximise:
    case Kind::Restore:
      if (inModal) return skipped();
      e.state = s;
      return e;
    case Kind::Idle:
      e.state = s;
      return e;
    case Kind::CloseWindow:
      // The state is left unset, as the game ends with its window. This is allowed in any
      // situation, also behind a modal window or while minimised.
      e.effect = Effect::Close;
      return e;
    case Kind::ModalButton:
    case Kind::ModalClose:
    case Kind::ModalKey:
      // The innermost window may already be destroyed while its entry is still on the list.
      if (!inModal || !m_driven.back()) return skipped();
      e.effect = Effect::Answer;
      e.state = s;
      return e;
  }
  return e;
}

// Carries the action out by the same way a user or the window system would. It may not return
// until a modal window opened by it has been answered.
void Player::Perform(const Action& action, Expectation& expect) {
  Form1& w = *m_window;
  switch (action.kind) {
    case Kind::Click:
    case Kind::ClickPoint:
      Click(&w, ClickPoint(action));
      return;
    case Kind::Menu: {
      QAction* entries[] = {w.controls().mnuNewGame,  w.controls().mnuGameRoll, w.controls().mnuGameHigh,
                            w.controls().mnuGameExit, w.controls().mnuHelpHow,  w.controls().mnuHelpAbout};
      // The array follows the order of MenuEntry, and action.a indexes it directly, so the two
      // must change together and a must stay below kMenuEntries. The same goes for kKeys and
      // ShortcutKey below.
      entries[action.a]->trigger();
      return;
    }
    case Kind::Key: {
      // A player clicks the window before typing into it.
      if (QApplication::activeWindow() != &w) {
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
          Fail(QStringLiteral("window active"), QStringLiteral("the window did not become active"));
      }
      static constexpr std::array<std::pair<Qt::Key, Qt::KeyboardModifiers>, kShortcutKeys> kKeys{{
          {Qt::Key_N, Qt::ControlModifier},
          {Qt::Key_R, Qt::ControlModifier},
          {Qt::Key_Q, Qt::ControlModifier},
          {Qt::Key_F1, Qt::NoModifier},
      }};
      QTest::keyClick(&w, kKeys[action.a].first, kKeys[action.a].second);
      return;
    }
    case Kind::Resize:
      w.resize(action.a, action.b);
      return;
    case Kind::WmResize:
      // Resizing the native window and not the widget goes around the minimum size that the widget
      // would apply.
      w.windowHandle()->resize(action.a, action.b);
      return;
    case Kind::Minimise:
      w.showMinimized();
      return;
    case Kind::Maximise:
      w.showMaximized();
      return;
    case Kind::Restore:
      w.showNormal();
      return;
    case Kind::Idle:
      QCoreApplication::processEvents();
      return;
    case Kind::CloseWindow:
      w.close();
      return;
    case Kind::ModalButton:
    case Kind::ModalClose:
    case Kind::ModalKey:
      PerformModal(action, expect);
      return;
  }
}

// What each way of answering does, by window: the rules of the questions and of the
// three designed windows.
void Player::PerformModal(const Action& action, Expectation& e) {
  QWidget* modal = m_driven.back();
  const QString name = modal->objectName();
  const bool question = name == kQuestion;
  const QList<QPushButton*> buttons = modal->findChildren<QPushButton*>();
  e.answered = modal;

  // Fills in the expectation before the button is used, because the names must be read while the
  // window still exists. Both yes and reset compare the bare name, so the " (Return)" added
  // further down must come later.
  auto press = [&](QAbstractButton* button) {
    e.answer = ButtonName(modal, button);
    e.closes = true;
    e.yes = question && e.answer == QLatin1String("Yes");
    e.reset = name == QLatin1String("frmHighScores") && e.answer == QLatin1String("CancelButton");
  };

  switch (action.kind) {
    case Kind::ModalButton: {
      if (buttons.isEmpty()) {
        Fail(QStringLiteral("modal window"), name + QStringLiteral(" has no push button"));
        return;
      }
      // The remainder makes any non-negative a valid for any window: with two buttons, a = 5
      // presses the second, as 5 % 2 = 1.
      QPushButton* button = buttons[action.a % buttons.size()];
      press(button);
      Click(modal, button->mapTo(modal, button->rect().center()));
      return;
    }
    case Kind::ModalClose:
      // A question closed from its frame is answered No; the designed windows just close.
      e.answer = QStringLiteral("close box");
      e.closes = true;
      modal->close();
      return;
    case Kind::ModalKey: {
      // A key goes to the widget that has the focus, or to the window itself if none has.
      QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
      if (action.a == kModalReturn) {
        // Return presses the focused button, in a question Yes, its default. Only the
        // questions and About promise that it closes the window.
        auto* focused = qobject_cast<QPushButton*>(modal->focusWidget());
        if (focused && focused->window() == modal) {
          press(focused);
        } else if (question) {
          e.answer = QStringLiteral("Yes");
          e.yes = true;
        } else {
          e.answer = QStringLiteral("Return");
        }
        // Takes back the promise that press may have made, as in How To Play and High Scores
        // Return may either close the window or leave it open. Verify records the answer just when
        // the window did close.
        e.closes = std::nullopt;
        if (question || name == QLatin1String("frmAbout")) e.closes = true;
        e.answer += QStringLiteral(" (Return)");
        QTest::keyClick(target, Qt::Key_Return);
      } else {
        // Escape answers a question No and closes About; How To Play and High Scores have
        // no cancel button, so Escape must leave them open (and the scores untouched).
        e.answer = QStringLiteral("Escape");
        e.closes = question || name == QLatin1String("frmAbout");
        QTest::keyClick(target, Qt::Key_Escape);
      }
      return;
    }
    default:
      return;
  }
}

// Runs from the event loop and looks for a modal window that this action opened. The timer fires
// once per start, so it must be started again until a window is found. After driving one it is not
// started again: a Step drives at most one window itself, which matches the single modal in
// Expectation.
void Player::OnModalHook(QTimer& hook) {
  QWidget* modal = QApplication::activeModalWidget();
  // While a modal window is being driven, the hooks of the inner Steps see that same window as the
  // active one. Without this test they would drive it a second time from inside itself.
  const bool known =
      std::any_of(m_driven.begin(), m_driven.end(), [&](const QPointer<QWidget>& d) { return d == modal; });
  // A player answers a window once it is on screen (exposed), not before.
  if (!modal || known || !modal->isVisible() || !modal->windowHandle() ||
      !modal->windowHandle()->isExposed()) {
    // The event loop ran for some other reason (a pass the stream asked for): keep watching.
    if (!m_stop) hook.start();
    return;
  }
  // Name and text are copied now, because the window may be gone when DriveModal returns.
  ModalRecord record;
  record.name = modal->objectName();
  if (auto* box = qobject_cast<QMessageBox*>(modal)) record.text = box->text();
  DriveModal(modal, record);
  // The inner Steps have put m_opened back by now, so the record goes to the action whose hook
  // found the window.
  if (m_opened) m_opened->push_back(record);
}

// Plays actions until the window closes, the source runs dry, a check fails or the game window
// quits. m_driven and m_records grow and shrink together, so their last entries belong to the same
// window; Verify relies on that when it writes an answer through m_records.back().
void Player::DriveModal(QWidget* modal, ModalRecord& record) {
  QPointer<QWidget> guard(modal);
  m_driven.push_back(guard);
  m_records.push_back(&record);
  while (guard && guard->isVisible() && !m_stop && !m_ended) {
    const std::optional<Action> action = m_source.Next(Now());
    if (!action) {
      m_dry = true;
      break;
    }
    Step(*action);
  }
  if (guard && guard->isVisible()) {
    // The stream ran dry or a check failed: close it so that its loop can end.
    if (record.answer.isEmpty()) record.answer = QStringLiteral("abandoned");
    // The window's exec has to return, or the Step that opened it would never go on.
    if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->done(QDialog::Rejected);
  } else if (m_ended && record.answer.isEmpty()) {
    record.answer = QStringLiteral("closed with the game window");
  }
  m_records.pop_back();
  m_driven.pop_back();
}

// Compares what happened with the prediction. The order matters: first the answer, then the quit
// count, after which an ended window is left alone, then the opened windows, the state and at last
// the whole view. It returns at the first rule that fails.
void Player::Verify(const Action& action, const Before& before, const Expectation& e,
                    const std::vector<ModalRecord>& opened) {
  const GameController& controller = m_window->controller();
  auto what = [&] {
    return Describe(action) +
           (e.target.isEmpty() ? QString() : QStringLiteral(" [lands on %1]").arg(e.target));
  };

  // An answer: did the window close as the rules say, and what became of it.
  if (e.effect == Effect::Answer) {
    // At this point the window is still on m_driven, even if the answer has closed it, because
    // DriveModal takes it off after this Step has returned.
    const bool closed = !e.answered || !e.answered->isVisible();
    ModalRecord& record = *m_records.back();
    if (e.closes && !Expect(closed == *e.closes, QStringLiteral("modal answer"), [&] {
          return QStringLiteral("%1: %2 %3")
              .arg(record.name, e.answer,
                   closed ? QStringLiteral("closed it") : QStringLiteral("left it open"));
        }))
      return;
    if (closed) {
      record.answer = e.answer;
      record.yes = e.yes;
      record.reset = e.reset;
      ++m_figures.modalsAnswered;
      ++m_figures.modalAnswers[record.name + QStringLiteral(": ") + e.answer];
      if (e.reset) ++m_figures.resets;
    }
  }

  // The quit callback runs exactly when Exit is answered Yes or the window is closed (also
  // from inside a modal window, which this step's own modal window may have been).
  bool yes = false;
  if (!e.modal.isEmpty() && opened.size() == 1) yes = opened[0].yes;
  // Answering Yes is not itself expected to quit; the Exit action that opened the question is,
  // once the question has closed. If the game window is closed from behind that question, the
  // inner Close counts the quit, and the outer Exit has no Yes and adds nothing. The total is
  // compared across windows, so a callback that runs twice shows up.
  const bool quits = !before.ended && (e.effect == Effect::Close || (e.effect == Effect::Exit && yes));
  if (quits) ++m_expectedQuits;
  if (!Expect(m_quits == m_expectedQuits, QStringLiteral("quit callback"), [&] {
        return QStringLiteral("%1: the quit callback ran %2 times in all, expected %3")
            .arg(what())
            .arg(m_quits)
            .arg(m_expectedQuits);
      }))
    return;
  if (m_ended) {
    if (quits) ++m_figures.quits;
    return;
  }

  // The modal windows this action opened.
  QStringList seen, wanted;
  for (const ModalRecord& r : opened)
    seen << r.name + (r.text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(r.text));
  // Both lists are empty when no window was expected and none came, so an unexpected window fails
  // as surely as a missing one. A question must also match in its wording.
  if (!e.modal.isEmpty())
    wanted << e.modal + (e.question.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(e.question));
  if (!Expect(seen == wanted, QStringLiteral("modal windows opened"), [&] {
        return QStringLiteral("%1 opened [%2], expected [%3]")
            .arg(what(), seen.join(QStringLiteral(", ")), wanted.join(QStringLiteral(", ")));
      }))
    return;
  // Reset Scores closes its window; the game empties the table once that window has closed.
  for (const ModalRecord& r : opened)
    if (r.reset) m_totals.clear();

  // The state of the game after it.
  std::optional<GameState> expected = e.state;
  // Only a new game that asked first has no predicted state: Yes leads to a fresh game and No to
  // the state before.
  if (e.effect == Effect::NewGame && !expected) expected = yes ? GameState{} : before.state;
  if (expected && !Expect(controller.state() == *expected, QStringLiteral("game state"), [&] {
        return QStringLiteral("%1 in %2 gave %3, expected %4")
            .arg(what(), StateText(before.state), StateText(controller.state()), StateText(*expected));
      }))
    return;

  // The dice are remembered just when the game really took the roll, going from none to a pending
  // one. A refused roll must not replace the faces that CheckScreen expects, nor restart the count
  // of reveal passes.
  if (e.effect == Effect::Roll && before.state.roll == 0 && controller.state().roll != 0) {
    m_die1 = action.die1;
    m_die2 = action.die2;
    m_secondDieSeen = false;
    m_revealPasses = 0;
    ++m_figures.rolls;
  }
  if (e.effect == Effect::Spot) {
    if (controller.state().board != before.state.board) ++m_figures.placements;
    if (before.revealing) ++m_figures.spotClicksDuringReveal;
    if (before.state.board.At(e.row, e.column) != 0) ++m_figures.filledSpotClicks;
  }
  if (e.finishesGame) {
    ++m_figures.gamesFinished;
    if (e.entersTable) ++m_figures.highScoresEntered;
  }
  // A new game asked for on an untouched board changes nothing and is not counted.
  if (controller.state() == GameState{} && before.state != GameState{}) ++m_figures.newGames;

  // A filled spot on screen never changes until a new game empties the whole board.
  const Before after = Capture();
  const bool emptied = after.screen == Board{};
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) {
      const int was = before.screen.At(r, c), now = after.screen.At(r, c);
      // A spot that showed 8 may not turn into another number, and may become empty only if a new
      // game has emptied all the spots at once.
      if (was != 0 && now != was && !(emptied && e.effect == Effect::NewGame)) {
        Fail(QStringLiteral("filled spot changed"),
             QStringLiteral("%1 changed img%2_%3 from %4 to %5").arg(what()).arg(r).arg(c).arg(was).arg(now));
        return;
      }
    }

  // A modal window holds the reveal where it was until it closes.
  if (!m_driven.empty() && before.revealing &&
      !Expect(after.revealing && after.secondDie == before.secondDie, QStringLiteral("reveal held"), [&] {
        return QStringLiteral("%1 moved the reveal on behind %2").arg(what(), m_records.back()->name);
      }))
    return;

  // A reveal moves on while the event loop runs, and ends within a few passes.
  if (action.kind == Kind::Idle && m_driven.empty() && before.revealing) {
    ++m_revealPasses;
    m_figures.maxRevealPasses = std::max<long long>(m_figures.maxRevealPasses, m_revealPasses);
    // Seven passes may end with the reveal still running; if it is still running after the eighth,
    // the check fails.
    if (!Expect(
            !after.revealing || m_revealPasses < kMaxRevealPasses, QStringLiteral("reveal never ends"), [&] {
              return QStringLiteral("still revealing after %1 passes of the event loop").arg(m_revealPasses);
            }))
      return;
  }

  CheckScreen();
  CheckLayout();
  CheckTable();
}

// What the window shows must follow from the engine's state: the phase table of the game
// window, and the score sheet of the board that the spots show.
void Player::CheckScreen() {
  if (m_stop) return;
  const Form1Controls& c = m_window->controls();
  const GameController& controller = m_window->controller();
  const GameState& s = controller.state();
  const bool revealing = controller.isRevealing();
  const Phase phase = PhaseOf(s);

  // One line of the phase table, in the order image, Roll Dice command, first die, second die,
  // label and status text. Filled once with the expected values and once with those read from the
  // window, so that a report can print both.
  struct Row {
    bool image1, roll, die1, die2;
    QString label, status;
  };
  Row want;
  switch (phase) {
    case Phase::AwaitingRoll:
      want = {true, true, false, false, QString(), kRollTheDice};
      break;
    case Phase::AwaitingPlacement:
      // During a reveal the second die may be hidden or shown, so the expected row takes over
      // whatever the window has; m_secondDieSeen below watches that it does not go back. With a
      // roll of 8 the label reads "= 8" once the reveal is over, and stays empty until then.
      want = revealing ? Row{false, false, true, Shown(c.rolled2), QString(), kRollTheDice}
                       : Row{false, false, true, true, QStringLiteral("= %1").arg(s.roll), kSelectLocation};
      break;
    case Phase::GameOver:
      want = {false, false, false, false, QString(), kGameOver};
      break;
  }
  const Row got{Shown(c.image1),  c.mnuGameRoll->isEnabled(), Shown(c.rolled1),
                Shown(c.rolled2), c.rolledLabel->text(),      c.statusPanel->text()};
  auto rowText = [](const Row& r) {
    return QStringLiteral("Image1 %1, Roll Dice %2, dice %3/%4, label \"%5\", status \"%6\"")
        .arg(ShownText(r.image1), r.roll ? QStringLiteral("enabled") : QStringLiteral("disabled"),
             ShownText(r.die1), ShownText(r.die2), r.label, r.status);
  };
  auto where = [&] { return StateText(s) + (revealing ? QStringLiteral(", revealing") : QString()); };
  if (!Expect(!revealing || phase == Phase::AwaitingPlacement, QStringLiteral("phase table"),
              [&] { return QStringLiteral("a reveal runs without a pending roll: ") + where(); }))
    return;
  if (!Expect(got.image1 == want.image1 && got.roll == want.roll && got.die1 == want.die1 &&
                  got.die2 == want.die2 && got.label == want.label && got.status == want.status,
              QStringLiteral("phase table"), [&] {
                return QStringLiteral("%1: shows %2, expected %3").arg(where(), rowText(got), rowText(want));
              }))
    return;
  if (revealing) {
    if (!Expect(Shown(c.rolled2) || !m_secondDieSeen, QStringLiteral("phase table"),
                [&] { return QStringLiteral("the second die was hidden again during its reveal"); }))
      return;
    m_secondDieSeen = m_secondDieSeen || Shown(c.rolled2);
  }
  // The pictures are checked during the reveal too, so the second die must have its right face
  // while it is still hidden. The faces come from the action's dice and the sum from the engine,
  // which ties the two together: 3 and 5 must show for a roll of 8.
  if (phase == Phase::AwaitingPlacement && m_die1 != 0 &&
      !Expect(c.rolled1->picture() == pictures::ImageList1(m_die1) &&
                  c.rolled2->picture() == pictures::ImageList1(m_die2) && m_die1 + m_die2 == s.roll,
              QStringLiteral("dice shown"), [&] {
                return QStringLiteral("dice %1 and %2 were rolled, the window shows faces %3 and %4, roll %5")
                    .arg(m_die1)
                    .arg(m_die2)
                    .arg(c.rolled1->picture().index)
                    .arg(c.rolled2->picture().index)
                    .arg(s.roll);
              }))
    return;

  Board screen;
  for (int r = 1; r <= kBoardSize; ++r)
    for (int col = 1; col <= kBoardSize; ++col) {
      const pictures::Picture p = c.spots[r - 1][col - 1]->picture();
      // Picture 1 is the empty spot, 2 to 12 the chips; the thirteenth is never shown.
      if (!Expect(p.kind == pictures::Kind::Spot && p.index >= 1 && p.index <= 12,
                  QStringLiteral("spot picture"), [&] {
                    return QStringLiteral("img%1_%2 shows picture %3 of kind %4")
                        .arg(r)
                        .arg(col)
                        .arg(p.index)
                        .arg(int(p.kind));
                  }))
        return;
      if (!Expect(Shown(c.spots[r - 1][col - 1]), QStringLiteral("spot picture"),
                  [&] { return QStringLiteral("img%1_%2 is hidden").arg(r).arg(col); }))
        return;
      screen.Set(r, col, static_cast<std::int16_t>(p.index == 1 ? 0 : p.index));
    }
  if (!Expect(screen == s.board, QStringLiteral("board on screen"), [&] {
        return QStringLiteral("the spots show [%1], the game holds [%2]")
            .arg(BoardText(screen), BoardText(s.board));
      }))
    return;

  // Scored from what the spots show, which has just been found equal to the engine's board.
  const ScoreSheet sheet = ScoreBoard(screen);
  for (int i = 0; i < kBoardSize; ++i) {
    const struct {
      const char* kind;
      const LineScore& score;
      QLabel* label;
      QWidget* marker;
      QWidget* line;
    } lines[] = {{"row", sheet.rows[i], c.rowLabels[i], c.rowMarkers[i], c.rowLines[i]},
                 {"col", sheet.columns[i], c.columnLabels[i], c.columnMarkers[i], c.columnLines[i]}};
    for (const auto& l : lines) {
      // Label, marker and line appear together when the row or column is complete and are hidden
      // together otherwise. The text of a hidden label is not checked.
      const bool ok = Shown(l.label) == l.score.complete && Shown(l.marker) == l.score.complete &&
                      Shown(l.line) == l.score.complete &&
                      (!l.score.complete || l.label->text() == QString::number(l.score.points));
      if (!Expect(ok, QStringLiteral("score sheet"), [&] {
            return QStringLiteral("%1 %2 (%3, %4 points): label \"%5\" %6, marker %7, line %8 on board [%9]")
                .arg(QLatin1String(l.kind))
                .arg(i + 1)
                .arg(l.score.complete ? QStringLiteral("complete") : QStringLiteral("incomplete"))
                .arg(l.score.points)
                .arg(l.label->text(), ShownText(Shown(l.label)), ShownText(Shown(l.marker)),
                     ShownText(Shown(l.line)), BoardText(screen));
          }))
        return;
    }
  }
  Expect(c.total->text() == QString::number(sheet.total) && Shown(c.total), QStringLiteral("total"), [&] {
    return QStringLiteral("lblTotal reads \"%1\" for a total of %2").arg(c.total->text()).arg(sheet.total);
  });
}

// What the player sees is always the arrangement of the window's current size; a
// minimised window keeps the one it had.
void Player::CheckLayout() {
  if (m_stop || m_window->isMinimized()) return;
  const Form1& w = *m_window;
  const Form1Controls& c = w.controls();
  // Computed afresh from the outer size in twips, so the result does not depend on how the window
  // came to that size. The layout counts rows and columns from 1, the control arrays from 0, hence
  // the - 1 in the loops below.
  const MainWindowLayout layout = ComputeMainWindowLayout(w.OuterWidthTwips(), w.OuterHeightTwips());
  const auto at = [](const Place& p) { return style::TwipsToPixels(p.left, p.top); };
  std::vector<std::pair<QWidget*, QPoint>> places;
  for (int r = 1; r <= kBoardSize; ++r)
    for (int col = 1; col <= kBoardSize; ++col)
      places.emplace_back(c.spots[r - 1][col - 1], at(layout.Spot(r, col)));
  for (int i = 1; i <= kBoardSize; ++i) {
    places.emplace_back(c.rowLabels[i - 1], at(layout.RowLabel(i)));
    places.emplace_back(c.rowMarkers[i - 1], at(layout.RowMarker(i)));
    places.emplace_back(c.columnLabels[i - 1], at(layout.ColumnLabel(i)));
    places.emplace_back(c.columnMarkers[i - 1], at(layout.ColumnMarker(i)));
  }
  places.emplace_back(c.total, at(layout.total));
  places.emplace_back(c.image1, at(layout.image1));
  places.emplace_back(c.newGame, at(layout.newGame));
  places.emplace_back(c.rolled1, at(layout.rolled1));
  places.emplace_back(c.rolled2, at(layout.rolled2));
  places.emplace_back(c.rolledLabel, at(layout.rolledLabel));
  // Compares the top left corners only; the sizes of the controls are not checked.
  for (const auto& [control, want] : places)
    if (!Expect(control->pos() == want, QStringLiteral("layout"), [&] {
          return QStringLiteral(
                     "at %1 x %2 pixels (outer %3 x %4 twips) %5 stands at %6,%7, the layout puts it at "
                     "%8,%9")
              .arg(w.width())
              .arg(w.height())
              .arg(w.OuterWidthTwips())
              .arg(w.OuterHeightTwips())
              .arg(control->objectName())
              .arg(control->x())
              .arg(control->y())
              .arg(want.x())
              .arg(want.y());
        }))
      return;
  // Lines are compared by their two end points, in order, so a line drawn from the wrong end would
  // fail.
  const auto ends = [](const LineEnds& l) {
    return std::pair(style::TwipsToPixels(l.x1, l.y1), style::TwipsToPixels(l.x2, l.y2));
  };
  std::vector<std::pair<LineControl*, std::pair<QPoint, QPoint>>> lines{{c.line1, ends(layout.line1)}};
  for (int i = 1; i <= kBoardSize; ++i) {
    lines.emplace_back(c.rowLines[i - 1], ends(layout.RowLine(i)));
    lines.emplace_back(c.columnLines[i - 1], ends(layout.ColumnLine(i)));
  }
  for (const auto& [line, want] : lines)
    if (!Expect(line->from() == want.first && line->to() == want.second, QStringLiteral("layout"), [&] {
          return QStringLiteral(
                     "at %1 x %2 pixels %3 runs from %4,%5 to %6,%7, the layout says %8,%9 to %10,%11")
              .arg(w.width())
              .arg(w.height())
              .arg(line->objectName())
              .arg(line->from().x())
              .arg(line->from().y())
              .arg(line->to().x())
              .arg(line->to().y())
              .arg(want.first.x())
              .arg(want.first.y())
              .arg(want.second.x())
              .arg(want.second.y());
        }))
      return;
}

// The stored table stays ranked, holds the best five totals since the last reset with the
// clock's stamp, and is what the window holds.
void Player::CheckTable() {
  if (m_stop) return;
  const HighScoreTable stored = StoredTable(m_store);
  std::vector<int> best = m_totals;
  std::sort(best.rbegin(), best.rend());
  // Pads with zeros or cuts to the number of ranks: totals of 20, 55 and 31 become 55, 31, 20, 0,
  // 0. The zeros stand for free ranks, which must hold a score of 0 and an empty stamp.
  best.resize(kHighScoreRanks, 0);
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    const HighScoreEntry& entry = stored.Rank(rank);
    // Equal scores on neighbouring ranks are allowed.
    if (!Expect(rank == 1 || entry.score <= stored.Rank(std::max(rank - 1, 1)).score,
                QStringLiteral("table ranked"), [&] {
                  return QStringLiteral("rank %1 holds %2, above rank %3's %4")
                      .arg(rank)
                      .arg(entry.score)
                      .arg(rank - 1)
                      .arg(stored.Rank(rank - 1).score);
                }))
      return;
    if (!Expect(entry.score == best[rank - 1] && entry.stamp == (entry.score > 0 ? kStamp : std::string()),
                QStringLiteral("table contents"), [&] {
                  return QStringLiteral(
                             "rank %1 holds %2 \"%3\", expected %4 of the totals since the last reset")
                      .arg(rank)
                      .arg(entry.score)
                      .arg(QString::fromStdString(entry.stamp))
                      .arg(best[rank - 1]);
                }))
      return;
  }
  // The ranks above were read from the store, so this last step extends their result to the table
  // the window holds in memory.
  Expect(m_window->controller().table() == stored, QStringLiteral("table held"),
         [&] { return QStringLiteral("the window's table differs from the store's"); });
}

}  // namespace quintaro::robustness
