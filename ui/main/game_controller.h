// SPDX-License-Identifier: MIT
// The behaviour of the game window: player commands become engine operations, and the
// engine's results are pushed into the controls.
#pragma once

#include <QList>
#include <QObject>
#include <QTimer>
#include <array>

#include "command_gate.h"
#include "engine/game_state.h"
#include "engine/high_scores.h"
#include "engine/scoring.h"
#include "form1_controls.h"

class QWidget;

namespace quintaro {

// A row or column that a placement has just filled: its five values in line order (a row
// left to right, a column top to bottom) and the points it scores.
struct CompletedLine {
  bool isRow = true;
  int number = 0;  // 1 to 5
  std::array<std::int16_t, kBoardSize> values{};
  std::int16_t points = 0;
};

// A roll the board has taken: where, what, the lines it completed (its row before its
// column) and where the game stands now.
struct PlacedRoll {
  int row = 0, column = 0;
  std::int16_t value = 0;
  QList<CompletedLine> lines;
  std::int16_t total = 0;
  int spotsLeft = 0;
};

class GameController : public QObject {
  Q_OBJECT

 public:
  GameController(const Form1Controls& controls, GameServices services, QWidget* window);

  // Loads the high scores and starts the first game, before the window is shown.
  void StartUp();

  void RollCommand();
  void PlaceCommand(int row, int column);
  // The commands below may open a modal window. Each returns at once; the window opens
  // from the event loop, and until it has opened and closed no other input is acted on.
  void NewGameCommand();
  void ExitCommand();
  void HighScoresCommand();
  void HowToPlayCommand();
  void AboutCommand();

  // Ends the program at once: the reveal stops, open modal windows close, no further
  // command runs.
  void EndProgram();

  const GameState& state() const { return m_state; }
  const HighScoreTable& table() const { return m_table; }
  bool isRevealing() const { return m_reveal != Reveal::None; }

 Q_SIGNALS:
  // What happened, each once the controls show it. Whoever follows the game (the screen
  // reader, keyboard play, tests) listens to these instead of looking at the controls.
  void NewGameStarted();
  // A die of the roll came into view: `which` is 1 or 2, `face` 1 to 6.
  void DieShown(int which, int face);
  // The roll is shown whole and waits to be placed.
  void RollReady(int roll);
  void RollPlaced(const quintaro::PlacedRoll& placed);
  // The board is full; `rank` is where the total entered the table, 1 to 5, or 0.
  void RoundEnded(int total, int rank);

 private:
  enum class Reveal { None, FirstDie, SecondDie };

  void StartNewGame();
  // Puts the sheet's lines, markers, total and prompt on screen; nothing else.
  void ShowScoreSheet(const ScoreSheet& sheet);
  // The end of a round, once the full board's sheet is shown: "Game Over!", no more rolls,
  // the total offered to the table, and the table shown when it entered.
  void EndRound(std::int16_t total);
  // The High Scores window over the game; Reset Scores chosen there empties the table.
  void ShowTable();
  void ShowSpot(int row, int column);
  PlacedRoll Placed(int row, int column, const ScoreSheet& sheet) const;
  void AdvanceReveal();
  void StopReveal();
  bool AskQuestion(const QString& text);
  void Shutdown();
  // While one of the game's modal windows waits to open or is open the game window takes
  // no command at all, whatever way it arrives (a synthetic click, an accessibility action).
  bool Accepting() const { return !m_shutDown && m_modalDepth == 0 && !m_gate.holding(); }
  // Runs a command that may open a modal window, in its turn (see CommandGate).
  template <typename Command>
  void InTurn(Command&& command);

  // Runs a modal window; a reveal in progress holds still until it is closed.
  template <typename Show>
  void RunModal(Show&& show);

  Form1Controls m_c;
  GameServices m_services;
  QWidget* m_window;
  GameState m_state;
  HighScoreTable m_table;

  Reveal m_reveal = Reveal::None;
  int m_secondDie = 0;
  QTimer m_pause;
  CommandGate m_gate;
  int m_modalDepth = 0;
  int m_heldPauseMs = -1;
  bool m_shutDown = false;
};

}  // namespace quintaro

Q_DECLARE_METATYPE(quintaro::PlacedRoll)
