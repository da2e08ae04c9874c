// SPDX-License-Identifier: MIT
#include "scoring.h"

#include "hand.h"

namespace quintaro {

namespace {

// Scores a board as ten lines, five rows and five columns, so each spot counts in two of them. A
// line with an empty spot earns 0 and never reaches ScoreLine.
LineScore ScoreSpots(const Line& line) {
  for (const std::int16_t v : line)
    if (v == 0) return {};
  return {true, ScoreLine(line)};
}

}  // namespace

ScoreSheet ScoreBoard(const Board& board) {
  ScoreSheet sheet;
  for (int r = 1; r <= kBoardSize; ++r) {
    const Line line{board.At(r, 1), board.At(r, 2), board.At(r, 3), board.At(r, 4),
                    board.At(r, 5)};
    sheet.rows[r - 1] = ScoreSpots(line);
  }
  for (int c = 1; c <= kBoardSize; ++c) {
    const Line line{board.At(1, c), board.At(2, c), board.At(3, c), board.At(4, c),
                    board.At(5, c)};
    sheet.columns[c - 1] = ScoreSpots(line);
  }
  // Ten lines of at most 50 points make 500, so the later narrowing to 16 bits loses nothing.
  int total = 0;
  for (const LineScore& s : sheet.rows) total += s.points;
  for (const LineScore& s : sheet.columns) total += s.points;
  sheet.total = static_cast<std::int16_t>(total);
  sheet.gameOver = IsBoardFull(board);
  return sheet;
}

}  // namespace quintaro
