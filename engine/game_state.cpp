// SPDX-License-Identifier: MIT
#include "game_state.h"

namespace quintaro {

// Keeps the turn rules on a GameState: a nonzero pending roll must be placed before the game can
// move on, and the game is over once no spot holds 0.
bool IsBoardFull(const Board& board) {
  for (int row = 1; row <= kBoardSize; ++row)
    for (int column = 1; column <= kBoardSize; ++column)
      if (board.At(row, column) == 0) return false;
  return true;
}

Phase PhaseOf(const GameState& state) {
  if (state.roll != 0) return Phase::AwaitingPlacement;
  return IsBoardFull(state.board) ? Phase::GameOver : Phase::AwaitingRoll;
}

void NewGame(GameState& state) {
  state.board = Board{};
  state.roll = 0;
}

bool PlaceRoll(GameState& state, int row, int column) {
  // Must come first: Board::At turns row and column into an array index without a range check.
  if (!Board::IsOnBoard(row, column)) return false;
  if (state.roll == 0 || state.board.At(row, column) != 0) return false;
  state.board.Set(row, column, state.roll);
  state.roll = 0;
  return true;
}

}  // namespace quintaro
