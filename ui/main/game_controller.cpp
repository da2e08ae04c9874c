// SPDX-License-Identifier: MIT
#include "game_controller.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>

#include "controls.h"
#include "engine/dice.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/design_dialog.h"
#include "ui/dialogs/help_window.h"
#include "ui/dialogs/high_scores_window.h"

namespace quintaro {

namespace {

// Turns player commands into changes of one game state and pushes each result into the window's
// controls. A turn is a roll, which a timer reveals die by die, followed by a placement, which
// rescores the board and ends the round once it is full. Commands that may open a window pass
// through the gate, and modal windows are counted by depth; player commands are refused while
// either is busy. StartUp has to run first, and once the shutdown flag is set it is never cleared.
const QString kRollTheDice = QStringLiteral("Roll The Dice");
const QString kSelectLocation = QStringLiteral("Select A Location for the Roll on the Grid");
const QString kGameOver = QStringLiteral("Game Over!");

// What the spot holds first, then its row and column: a reader says it at every arrow.
QString SpotName(int row, int column, std::int16_t value) {
  return (value == 0 ? QStringLiteral("empty") : QString::number(value)) +
         QStringLiteral(", %1 %2").arg(row).arg(column);
}

// An incomplete line keeps its old text but is hidden, so a new game need not clear the labels.
void ShowLine(QLabel* label, PictureControl* marker, LineControl* line, const LineScore& score) {
  if (score.complete) label->setText(QString::number(score.points));
  label->setVisible(score.complete);
  marker->setVisible(score.complete);
  line->setVisible(score.complete);
}

}  // namespace

// `window` is also the QObject parent, so it deletes this controller along with itself.
GameController::GameController(const Form1Controls& controls, GameServices services,
                               QWidget* window)
    : QObject(window), m_c(controls), m_services(std::move(services)), m_window(window) {
  m_pause.setSingleShot(true);
  // A coarse timer may stretch each pause by a fifth; the reveal should feel the same
  // every time.
  m_pause.setTimerType(Qt::PreciseTimer);
  connect(&m_pause, &QTimer::timeout, this, &GameController::AdvanceReveal);
}

void GameController::StartUp() {
  LoadHighScores(m_table, *m_services.store);
  StartNewGame();
}

void GameController::StartNewGame() {
  // A reveal may still be running, because RunModal restarts a held pause before the player's
  // answer gets here. Left alone, the timer would show the old roll's second die in the new game.
  StopReveal();
  NewGame(m_state);
  ShowScoreSheet(ScoreBoard(m_state.board));
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) ShowSpot(r, c);
  m_c.mnuGameRoll->setEnabled(true);
  m_c.image1->show();
  m_c.rolled1->hide();
  m_c.rolled2->hide();
  m_c.rolledLabel->clear();
  Q_EMIT NewGameStarted();
}

void GameController::ShowSpot(int row, int column) {
  const std::int16_t value = m_state.board.At(row, column);
  PictureControl* spot = m_c.spots[row - 1][column - 1];
  // An empty spot holds 0 but is drawn with picture 1; a spot holding 7 is drawn with picture 7.
  spot->setPicture(pictures::ImageList2(value == 0 ? 1 : value));
  spot->setAccessibleName(SpotName(row, column, value));
}

void GameController::RollCommand() {
  if (!Accepting() || PhaseOf(m_state) != Phase::AwaitingRoll) return;
  // KeyboardPlay watches for this hide: if the picture had the focus, it parks the focus on the
  // background until RollReady.
  m_c.image1->hide();
  m_c.mnuGameRoll->setEnabled(false);
  const auto dice = RollDice(m_state, *m_services.random, *m_services.clock);
  if (!dice) return;
  m_c.rolled1->setPicture(pictures::ImageList1(dice->die1));
  m_c.rolled2->setPicture(pictures::ImageList1(dice->die2));
  m_c.rolled1->setAccessibleName(QStringLiteral("First die: %1").arg(dice->die1));
  m_c.rolled2->setAccessibleName(QStringLiteral("Second die: %1").arg(dice->die2));
  m_c.rolled1->show();
  m_reveal = Reveal::FirstDie;
  // Kept because the second DieShown is sent from AdvanceReveal, after the local dice are gone.
  m_secondDie = dice->die2;
  m_pause.start(m_services.revealPause);
  Q_EMIT DieShown(1, dice->die1);
}

// Each timeout takes one step and starts the timer again if another is due. With a pause of 500
// ms, the second die appears at 500 ms and the total at 1000 ms.
void GameController::AdvanceReveal() {
  if (m_reveal == Reveal::FirstDie) {
    m_c.rolled2->show();
    m_reveal = Reveal::SecondDie;
    m_pause.start(m_services.revealPause);
    Q_EMIT DieShown(2, m_secondDie);
    return;
  }
  if (m_reveal == Reveal::SecondDie) {
    // Cleared before RollReady goes out, since KeyboardPlay::AfterUpdate does nothing while
    // isRevealing() is true.
    m_reveal = Reveal::None;
    m_c.rolledLabel->setText(QStringLiteral("= %1").arg(m_state.roll));
    m_c.statusPanel->setText(kSelectLocation);
    Q_EMIT RollReady(m_state.roll);
  }
}

void GameController::StopReveal() {
  m_pause.stop();
  m_reveal = Reveal::None;
  m_heldPauseMs = -1;
}

void GameController::PlaceCommand(int row, int column) {
  // The roll is pending from the moment the dice are drawn, but a spot takes it only once
  // the player has seen it.
  if (!Accepting() || isRevealing()) return;
  // When the engine refuses the placement, the screen stays as it is and no signal is sent.
  if (!PlaceRoll(m_state, row, column)) return;
  m_c.image1->show();
  m_c.mnuGameRoll->setEnabled(true);
  ShowSpot(row, column);
  m_c.rolledLabel->clear();
  m_c.rolled1->hide();
  m_c.rolled2->hide();
  const ScoreSheet sheet = ScoreBoard(m_state.board);
  ShowScoreSheet(sheet);
  // Sent before EndRound, so listeners hear of the last placement before they hear RoundEnded.
  Q_EMIT RollPlaced(Placed(row, column, sheet));
  if (sheet.gameOver) EndRound(sheet.total);
}

// Call it only after PlaceRoll has succeeded, with a sheet scored from that same board. Rows and
// columns count from 1 but the sheet from 0: a roll placed at row 3, column 5 checks sheet.rows[2]
// and sheet.columns[4].
PlacedRoll GameController::Placed(int row, int column, const ScoreSheet& sheet) const {
  PlacedRoll placed;
  placed.row = row;
  placed.column = column;
  placed.value = m_state.board.At(row, column);
  // Only the spot's own row and column can have been completed by it.
  if (const LineScore& line = sheet.rows[row - 1]; line.complete) {
    CompletedLine done{true, row, {}, line.points};
    for (int c = 1; c <= kBoardSize; ++c) done.values[c - 1] = m_state.board.At(row, c);
    placed.lines << done;
  }
  if (const LineScore& line = sheet.columns[column - 1]; line.complete) {
    CompletedLine done{false, column, {}, line.points};
    for (int r = 1; r <= kBoardSize; ++r) done.values[r - 1] = m_state.board.At(r, column);
    placed.lines << done;
  }
  placed.total = sheet.total;
  // Each comparison adds 1 for an empty spot and 0 for a filled one, so three filled spots out of
  // 25 leave 22.
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) placed.spotsLeft += m_state.board.At(r, c) == 0;
  return placed;
}

void GameController::ShowScoreSheet(const ScoreSheet& sheet) {
  for (int i = 0; i < kBoardSize; ++i)
    ShowLine(m_c.rowLabels[i], m_c.rowMarkers[i], m_c.rowLines[i], sheet.rows[i]);
  for (int i = 0; i < kBoardSize; ++i)
    ShowLine(m_c.columnLabels[i], m_c.columnMarkers[i], m_c.columnLines[i], sheet.columns[i]);
  m_c.total->setText(QString::number(sheet.total));
  // On a full board the prompt is left for EndRound to set.
  if (!sheet.gameOver) m_c.statusPanel->setText(kRollTheDice);
}

void GameController::EndRound(std::int16_t total) {
  m_c.statusPanel->setText(kGameOver);
  m_c.image1->hide();
  m_c.mnuGameRoll->setEnabled(false);
  // With all of the above already on screen: the table is decided and saved, and shown
  // when the total entered it. The window opens from the event loop, once the placement
  // that ended the round has returned to whoever pressed the spot; a key or a click that
  // follows the placement waits for it.
  const int rank = RecordRoundScore(m_table, *m_services.store, *m_services.clock, total);
  // The flag is read when the gate runs this, as the program may have ended in the meantime.
  if (rank != 0) m_gate.Run([this] { if (!m_shutDown) ShowTable(); });
  Q_EMIT RoundEnded(total, rank);
}

// A reset waits until the window has closed, and is dropped if the program was shut down while it
// was open.
void GameController::ShowTable() {
  HighScoresChoice choice = HighScoresChoice::Close;
  RunModal([&] { choice = ShowHighScores(m_window, m_table); });
  if (choice == HighScoresChoice::ResetScores && !m_shutDown)
    ResetHighScores(m_table, *m_services.store);
}

template <typename Command>
void GameController::InTurn(Command&& command) {
  if (!Accepting()) return;
  m_gate.Run([this, command = std::forward<Command>(command)] {
    if (!m_shutDown) command();
  });
}

void GameController::NewGameCommand() {
  // Tested here as well because the full-board path below does not go through InTurn.
  if (!Accepting()) return;
  // The board as it is when the command is given decides; a full board asks nothing.
  if (IsBoardFull(m_state.board)) {
    StartNewGame();
    return;
  }
  InTurn([this] {
    if (AskQuestion(QStringLiteral("Are you sure you want to quit this game and start a new one?")))
      StartNewGame();
  });
}

void GameController::ExitCommand() {
  InTurn([this] {
    if (AskQuestion(QStringLiteral("Are you sure you want to quit?"))) EndProgram();
  });
}

void GameController::EndProgram() {
  if (m_shutDown) return;
  // The flag must be set before the dialogs are rejected: as their calls unwind, AskQuestion then
  // returns false and RunModal does not restart the reveal.
  Shutdown();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  if (m_services.quit) m_services.quit();
}

void GameController::HighScoresCommand() {
  InTurn([this] {
    // Another copy of the game may have saved since: the window shows what the store holds.
    LoadHighScores(m_table, *m_services.store);
    ShowTable();
  });
}

void GameController::HowToPlayCommand() {
  InTurn([this] { RunModal([this] { ShowHowToPlay(m_window); }); });
}

void GameController::AboutCommand() {
  InTurn([this] { RunModal([this] { ShowAbout(m_window); }); });
}

void GameController::Shutdown() {
  m_shutDown = true;
  StopReveal();
}

bool GameController::AskQuestion(const QString& text) {
  bool yes = false;
  RunModal([&] {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quintaro"), text,
                    QMessageBox::Yes | QMessageBox::No, m_window);
    box.setObjectName(QStringLiteral("question"));
    box.setDefaultButton(QMessageBox::Yes);
    dialogs::UseFocusFrame(&box);
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes && !m_shutDown;
}

template <typename Show>
void GameController::RunModal(Show&& show) {
  // Only the outermost window stops the timer; a nested one finds the depth already above 0. If
  // 200 ms of a 500 ms pause remain, 200 is held and the reveal resumes with 200 after the last
  // window closes.
  if (m_modalDepth++ == 0 && m_pause.isActive()) {
    m_heldPauseMs = m_pause.remainingTime();
    m_pause.stop();
  }
  show();
  // A held time of 0 is valid and fires on the next pass of the event loop; -1 means nothing is
  // held. The shortened interval does not carry over, because AdvanceReveal passes the full pause
  // again.
  if (--m_modalDepth == 0 && !m_shutDown && isRevealing() && m_heldPauseMs >= 0) {
    m_pause.start(m_heldPauseMs);
    m_heldPauseMs = -1;
  }
}

}  // namespace quintaro
