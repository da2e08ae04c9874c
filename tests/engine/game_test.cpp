// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "engine/dice.h"
#include "engine/game_state.h"
#include "engine/scoring.h"
#include "tests/support/fakes.h"
#include "tests/engine/hand_oracle.h"

namespace quintaro {
namespace {

using testing::FixedClock;
using testing::QueuedRandom;

// The top of the range from 0 up to but not including 1: nextafter steps down by a single float,
// so this is the value most likely to round up into a seventh face.
const float kLargestBelowOne = std::nextafter(1.0f, 0.0f);

// Sets the roll directly on an empty board, so placement tests reach the pending state without
// dice, a clock or a random source.
GameState WithRoll(std::int16_t roll) {
  GameState state;
  state.roll = roll;
  return state;
}

// ---- Turn cycle ------------------------------------------------------------------------

TEST(TurnCycle, NewGameEmptiesEverythingFromAnyPhase) {
  // The 25 filled spots alone make the phase GameOver here, as no roll is ever set.
  GameState state;
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) state.board.Set(r, c, 7);
  EXPECT_EQ(PhaseOf(state), Phase::GameOver);
  NewGame(state);
  EXPECT_EQ(state, GameState{});
  EXPECT_EQ(PhaseOf(state), Phase::AwaitingRoll);
  EXPECT_FALSE(IsBoardFull(state.board));

  state.board.Set(3, 3, 5);
  state.roll = 9;
  NewGame(state);  // a pending roll is dropped too
  EXPECT_EQ(state, GameState{});
}

// Row 2, column 4 is off the diagonal, so a placement that swapped row and column would land on
// (4, 2) and fail both there and at (2, 4).
TEST(TurnCycle, PlacementFillsOnlyItsSpotAndClearsTheRoll) {
  GameState state = WithRoll(8);
  EXPECT_EQ(PhaseOf(state), Phase::AwaitingPlacement);
  ASSERT_TRUE(PlaceRoll(state, 2, 4));
  EXPECT_EQ(state.roll, 0);
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c)
      EXPECT_EQ(state.board.At(r, c), (r == 2 && c == 4) ? 8 : 0) << r << "," << c;
  EXPECT_EQ(PhaseOf(state), Phase::AwaitingRoll);
}

// Every refusal leaves the whole state exactly as it was.
TEST(TurnCycle, RefusedPlacementsChangeNothing) {
  struct Case {
    const char* what;
    GameState state;
    int row, column;
  };
  // The case table takes a copy of this state, so the original keeps its roll of 6 for the
  // placement after the loop.
  GameState filled = WithRoll(6);
  filled.board.Set(1, 1, 11);
  std::vector<Case> cases = {
      {"no roll pending", GameState{}, 3, 3},
      {"spot filled", filled, 1, 1},
      {"row off the board", WithRoll(6), 0, 3},
      {"column off the board", WithRoll(6), 3, 6},
  };
  // The loop takes each case by reference, so PlaceRoll works on the very state that is then
  // compared with the copy made before the call.
  for (Case& c : cases) {
    const GameState before = c.state;
    EXPECT_FALSE(PlaceRoll(c.state, c.row, c.column)) << c.what;
    EXPECT_EQ(c.state, before) << c.what;
  }
  // The roll refused on a filled spot still goes on an empty one.
  ASSERT_TRUE(PlaceRoll(filled, 1, 2));
  EXPECT_EQ(filled.board.At(1, 2), 6);
}

// The game ends on the scan of the board, whatever order the spots were filled in.
TEST(TurnCycle, TheTwentyFifthPlacementEndsTheGameInAnyOrder) {
  // The fixed seed makes a failing game repeatable with the same standard library; the order
  // std::shuffle produces may differ between libraries.
  std::mt19937 shuffle(2024);
  for (int game = 0; game < 20; ++game) {
    std::vector<int> spots(25);
    std::iota(spots.begin(), spots.end(), 0);
    std::shuffle(spots.begin(), spots.end(), shuffle);
    GameState state;
    for (int turn = 0; turn < 25; ++turn) {
      // Checked before each placement, the last included, so a board with a single empty spot must
      // still count as unfinished, both by phase and by score sheet.
      ASSERT_NE(PhaseOf(state), Phase::GameOver);
      ASSERT_FALSE(ScoreBoard(state.board).gameOver);
      // Runs through 2 to 12 and starts again: turn 10 gives 12 and turn 11 gives 2. It is never
      // 0, which would mean that no roll is pending.
      state.roll = static_cast<std::int16_t>(2 + turn % 11);
      // Turns a spot number from 0 to 24 into a row and column from 1 to 5: 13 becomes row 3,
      // column 4.
      ASSERT_TRUE(PlaceRoll(state, spots[turn] / 5 + 1, spots[turn] % 5 + 1));
    }
    EXPECT_TRUE(IsBoardFull(state.board));
    EXPECT_EQ(PhaseOf(state), Phase::GameOver);
    EXPECT_TRUE(ScoreBoard(state.board).gameOver);
    const GameState over = state;
    for (int r = 1; r <= kBoardSize; ++r)
      for (int c = 1; c <= kBoardSize; ++c) EXPECT_FALSE(PlaceRoll(state, r, c));
    EXPECT_EQ(state, over);
  }
}

// ---- Dice ------------------------------------------------------------------------------

struct DiceCase {
  // The random values in the order they are drawn; the expected roll lists the first die, the
  // second die and their sum.
  float first, second;
  DiceRoll expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DiceCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const DiceCase& c, std::ostream* out) { *out << c.first << " then " << c.second; }

// The instantiated suite is registered as Table/Dice, so the plain TEST(Dice, ...) cases further
// down form a suite of their own and need no parameter.
class Dice : public ::testing::TestWithParam<DiceCase> {};

TEST_P(Dice, FirstValueIsTheFirstDieAndTheSumIsTheRoll) {
  const DiceCase& c = GetParam();
  GameState state;
  QueuedRandom random;
  random.values = {c.first, c.second};
  const auto dice = RollDice(state, random, FixedClock{});
  ASSERT_TRUE(dice.has_value());
  EXPECT_EQ(*dice, c.expected);
  EXPECT_EQ(state.roll, c.expected.roll);
}

// Within range the faces follow 1 + floor(6 * value): 0.5 gives 4 and 0.1 gives 1. The pairs 0.5,
// 0.1 and 0.1, 0.5 both add up to 5, so only the separate faces show which die came first.
INSTANTIATE_TEST_SUITE_P(
    Table, Dice,
    ::testing::Values(DiceCase{0.5f, 0.1f, {4, 1, 5}}, DiceCase{0.0f, 0.0f, {1, 1, 2}},
                      DiceCase{kLargestBelowOne, kLargestBelowOne, {6, 6, 12}},
                      DiceCase{0.1f, 0.5f, {1, 4, 5}},
                      // A source that breaks its promise still gives faces of 1 to 6.
                      DiceCase{1.0f, 7.5f, {6, 6, 12}},
                      DiceCase{-0.25f, std::numeric_limits<float>::quiet_NaN(), {1, 1, 2}},
                      DiceCase{std::numeric_limits<float>::infinity(), 0.99f, {6, 6, 12}}));

TEST(Dice, ReseedsWithTheClocksSecondBeforeEachRoll) {
  for (const int second : {0, 1, 37, 59}) {
    GameState state;
    QueuedRandom random;
    FixedClock clock;
    clock.now.second = second;
    ASSERT_TRUE(RollDice(state, random, clock));
    // Comparing the whole list also rules out a second reseed between the dice and a third draw.
    EXPECT_EQ(random.calls,
              (std::vector<std::string>{"reseed " + std::to_string(second), "next", "next"}));
  }
  // A clock that reports a leap second, or nonsense, still seeds with 0 to 59.
  for (const auto& [second, seed] : {std::pair{60, 59}, std::pair{-3, 0}}) {
    GameState state;
    QueuedRandom random;
    FixedClock clock;
    clock.now.second = second;
    ASSERT_TRUE(RollDice(state, random, clock));
    // Out-of-range seconds go to the nearest end and do not wrap: 60 seeds with 59, not 0, and -3
    // seeds with 0.
    EXPECT_EQ(random.calls.front(), "reseed " + std::to_string(seed));
  }
}

// A refused roll neither reseeds nor advances the generator, and the pending roll stays.
TEST(Dice, RefusedRollTouchesNeitherStateNorGenerator) {
  // The two grounds for refusal are kept apart: one state has a roll waiting on an empty board,
  // the other has no roll and no empty spot.
  GameState pending = WithRoll(7);
  GameState full;
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) full.board.Set(r, c, 4);
  for (GameState* state : {&pending, &full}) {
    const GameState before = *state;
    QueuedRandom random;
    random.values = {0.5f, 0.5f};
    EXPECT_FALSE(RollDice(*state, random, FixedClock{}).has_value());
    EXPECT_EQ(*state, before);
    EXPECT_TRUE(random.calls.empty());
  }
}

// ---- Board scoring ---------------------------------------------------------------------

Board BoardOf(const std::array<std::array<int, 5>, 5>& rows) {
  // The array counts from 0 and the board from 1. A row written as {} is filled with zeros, which
  // are empty spots.
  Board board;
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c)
      board.Set(r, c, static_cast<std::int16_t>(rows[r - 1][c - 1]));
  return board;
}

struct BoardCase {
  // Also becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  Board board;
  std::array<LineScore, 5> rows;
  std::array<LineScore, 5> columns;
  std::int16_t total;
  bool gameOver;
};

void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.name; }

class Boards : public ::testing::TestWithParam<BoardCase> {};

TEST_P(Boards, ScoreAsTheRulesSay) {
  const BoardCase& c = GetParam();
  const ScoreSheet sheet = ScoreBoard(c.board);
  EXPECT_EQ(sheet.rows, c.rows);
  EXPECT_EQ(sheet.columns, c.columns);
  EXPECT_EQ(sheet.total, c.total);
  EXPECT_EQ(sheet.gameOver, c.gameOver);
  // Scoring the same board again must give an equal sheet, so nothing may carry over from one call
  // to the next.
  EXPECT_EQ(ScoreBoard(c.board), sheet);
}

constexpr LineScore kOpen{false, 0};
// Done(0) is not the same as kOpen: the line is full but holds no hand.
constexpr LineScore Done(std::int16_t points) { return {true, points}; }

// Totals add rows and columns: five straights at 40 and five fives of a kind at 50 make 450. In
// OneSpotShort the empty centre leaves row 3 and column 3 open, so eight lines at 50 make 400.
INSTANTIATE_TEST_SUITE_P(
    Table, Boards,
    ::testing::Values(
        BoardCase{"Empty", Board{}, {}, {}, 0, false},
        BoardCase{"RowOfSixes",
                  BoardOf({{{6, 6, 6, 6, 6}, {}, {}, {}, {}}}),
                  {Done(50), kOpen, kOpen, kOpen, kOpen},
                  {},
                  50,
                  false},
        // Four of a kind with the fifth spot empty is not a hand yet.
        BoardCase{"RowWithAGap",
                  BoardOf({{{}, {8, 8, 0, 8, 8}, {}, {}, {}}}),
                  {},
                  {},
                  0,
                  false},
        BoardCase{"CompleteRowWorthNothing",
                  BoardOf({{{}, {}, {2, 4, 6, 8, 10}, {}, {}}}),
                  {kOpen, kOpen, Done(0), kOpen, kOpen},
                  {},
                  0,
                  false},
        BoardCase{"ColumnOnly",
                  BoardOf({{{0, 0, 0, 0, 9}, {0, 0, 0, 0, 9}, {0, 0, 0, 0, 9}, {0, 0, 0, 0, 2},
                            {0, 0, 0, 0, 2}}}),
                  {},
                  {kOpen, kOpen, kOpen, kOpen, Done(25)},
                  25,
                  false},
        BoardCase{"AllEqual",
                  BoardOf({{{7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}, {7, 7, 7, 7, 7},
                            {7, 7, 7, 7, 7}}}),
                  {Done(50), Done(50), Done(50), Done(50), Done(50)},
                  {Done(50), Done(50), Done(50), Done(50), Done(50)},
                  500,
                  true},
        // Rows are straights and columns five of a kind: rows and columns are not swapped.
        BoardCase{"StraightRowsEqualColumns",
                  BoardOf({{{2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6},
                            {2, 3, 4, 5, 6}}}),
                  {Done(40), Done(40), Done(40), Done(40), Done(40)},
                  {Done(50), Done(50), Done(50), Done(50), Done(50)},
                  450,
                  true},
        BoardCase{"OneSpotShort",
                  BoardOf({{{7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}, {7, 7, 0, 7, 7}, {7, 7, 7, 7, 7},
                            {7, 7, 7, 7, 7}}}),
                  {Done(50), Done(50), kOpen, Done(50), Done(50)},
                  {Done(50), Done(50), kOpen, Done(50), Done(50)},
                  400,
                  false}),
    [](const ::testing::TestParamInfo<BoardCase>& param) { return std::string(param.param.name); });

// Random boards with random gaps, each line checked against the oracle on its own spots in
// board order.
TEST(Boards, EveryLineIsScoredFromItsOwnSpots) {
  // The standard fixes the output of mt19937, so this seed gives the same boards on every
  // platform.
  std::mt19937 random(77);
  for (int round = 0; round < 2000; ++round) {
    Board board;
    // About one spot in four is left empty, so roughly a quarter of the lines come out complete,
    // 0.75 to the fifth power being 0.24.
    for (int r = 1; r <= kBoardSize; ++r)
      for (int c = 1; c <= kBoardSize; ++c)
        board.Set(r, c, random() % 4 == 0 ? 0 : static_cast<std::int16_t>(2 + random() % 11));
    const ScoreSheet sheet = ScoreBoard(board);
    int total = 0;
    bool full = true;
    for (int i = 1; i <= kBoardSize; ++i) {
      Line row{}, column{};
      for (int j = 1; j <= kBoardSize; ++j) {
        row[j - 1] = board.At(i, j);
        column[j - 1] = board.At(j, i);
      }
      // The oracle may only see complete lines, because it treats 0 as an ordinary value: 8, 8, 0,
      // 8, 8 would score 20 as four of a kind.
      const auto expect = [](const Line& line) {
        const bool complete = std::find(line.begin(), line.end(), 0) == line.end();
        return LineScore{complete, complete ? testing::OracleScore(line) : std::int16_t(0)};
      };
      EXPECT_EQ(sheet.rows[i - 1], expect(row));
      EXPECT_EQ(sheet.columns[i - 1], expect(column));
      total += expect(row).points + expect(column).points;
      // Rows are enough here, since five complete rows already cover all 25 spots.
      full = full && expect(row).complete;
    }
    EXPECT_EQ(sheet.total, total);
    EXPECT_EQ(sheet.gameOver, full);
  }
}

}  // namespace
}  // namespace quintaro
