// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "game_state.h"

namespace quintaro {

struct LineScore {
  bool complete = false;    // none of the line's five spots is empty
  std::int16_t points = 0;  // 0 while incomplete
  bool operator==(const LineScore&) const = default;
};

struct ScoreSheet {
  std::array<LineScore, kBoardSize> rows;     // rows 1 to 5
  std::array<LineScore, kBoardSize> columns;  // columns 1 to 5
  std::int16_t total = 0;                     // 0 to 500
  bool gameOver = false;                      // no spot is empty
  bool operator==(const ScoreSheet&) const = default;
};

// Rescores the whole board from scratch; a pure function of the board.
ScoreSheet ScoreBoard(const Board& board);

}  // namespace quintaro
