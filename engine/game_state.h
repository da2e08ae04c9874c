// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quintaro {

inline constexpr int kBoardSize = 5;

// The twenty-five spots, rows and columns numbered 1 to 5. 0 marks an empty spot,
// 2 to 12 a placed roll; nothing else is ever stored.
class Board {
 public:
  std::int16_t At(int row, int column) const { return m_spots[Index(row, column)]; }
  void Set(int row, int column, std::int16_t value) { m_spots[Index(row, column)] = value; }
  bool operator==(const Board&) const = default;

  static constexpr bool IsOnBoard(int row, int column) {
    return row >= 1 && row <= kBoardSize && column >= 1 && column <= kBoardSize;
  }

 private:
  static constexpr std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kBoardSize + (column - 1));
  }
  std::array<std::int16_t, kBoardSize * kBoardSize> m_spots{};
};

// The phase is never stored: it follows from the board and the pending roll.
enum class Phase { AwaitingRoll, AwaitingPlacement, GameOver };

struct GameState {
  Board board;
  std::int16_t roll = 0;  // the pending roll, 2 to 12, or 0 when none is pending
  bool operator==(const GameState&) const = default;
};

bool IsBoardFull(const Board& board);
Phase PhaseOf(const GameState& state);

// Empties every spot and drops any pending roll. Always succeeds.
void NewGame(GameState& state);

// Puts the pending roll on spot (row, column). Refused, with no change at all, when no
// roll is pending, the spot is filled, or the spot is off the board.
bool PlaceRoll(GameState& state, int row, int column);

}  // namespace quintaro
