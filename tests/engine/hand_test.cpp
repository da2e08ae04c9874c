// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "engine/hand.h"
#include "tests/engine/hand_oracle.h"

namespace quintaro {
namespace {

std::string Show(const Line& line) {
  std::string text;
  for (const std::int16_t v : line) text += (text.empty() ? "" : "-") + std::to_string(v);
  return text;
}

// Every line a board can hold, 11^5 of them: the engine agrees with the oracle on each, and
// every line scores as its own sorted values do. All orders of the same five values are in
// the enumeration, so this covers every permutation.
TEST(ScoreLine, AgreesWithTheOracleOnEveryLineInEveryOrder) {
  int lines = 0;
  Line line{};
  for (int a = 2; a <= 12; ++a)
    for (int b = 2; b <= 12; ++b)
      for (int c = 2; c <= 12; ++c)
        for (int d = 2; d <= 12; ++d)
          for (int e = 2; e <= 12; ++e) {
            line = {std::int16_t(a), std::int16_t(b), std::int16_t(c), std::int16_t(d),
                    std::int16_t(e)};
            const std::int16_t points = ScoreLine(line);
            ASSERT_EQ(points, testing::OracleScore(line)) << Show(line);
            Line sorted = line;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(points, ScoreLine(sorted)) << Show(line);
            ASSERT_EQ(points, PointsOf(ClassifyLine(line))) << Show(line);
            ++lines;
          }
  EXPECT_EQ(lines, 161051);
}

struct NamedHand {
  Line line;
  HandCategory category;
  std::int16_t points;
};

void PrintTo(const NamedHand& hand, std::ostream* out) { *out << Show(hand.line); }

class NamedHands : public ::testing::TestWithParam<NamedHand> {};

TEST_P(NamedHands, ScoreAsTheRulesSay) {
  const NamedHand& hand = GetParam();
  EXPECT_EQ(ClassifyLine(hand.line), hand.category) << Show(hand.line);
  EXPECT_EQ(ScoreLine(hand.line), hand.points) << Show(hand.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamedHands,
    ::testing::Values(
        NamedHand{{6, 6, 6, 6, 6}, HandCategory::FiveOfAKind, 50},
        NamedHand{{2, 3, 4, 5, 6}, HandCategory::LargeStraight, 40},
        NamedHand{{8, 9, 10, 11, 12}, HandCategory::LargeStraight, 40},
        // A run of four from the lowest value, or down from the highest.
        NamedHand{{2, 3, 4, 5, 12}, HandCategory::SmallStraight, 30},
        NamedHand{{2, 9, 10, 11, 12}, HandCategory::SmallStraight, 30},
        NamedHand{{3, 5, 6, 7, 8}, HandCategory::SmallStraight, 30},
        // The straight outranks the pair it also holds.
        NamedHand{{3, 4, 5, 6, 6}, HandCategory::SmallStraight, 30},
        NamedHand{{2, 3, 4, 6, 7}, HandCategory::NoHand, 0},
        NamedHand{{7, 7, 7, 9, 9}, HandCategory::FullHouse, 25},
        // Exact counts: four of a kind is neither three of a kind nor a pair.
        NamedHand{{8, 8, 8, 8, 3}, HandCategory::FourOfAKind, 20},
        NamedHand{{2, 2, 5, 5, 9}, HandCategory::TwoPair, 15},
        NamedHand{{2, 2, 2, 5, 9}, HandCategory::ThreeOfAKind, 10},
        NamedHand{{4, 4, 6, 8, 10}, HandCategory::Pair, 5},
        NamedHand{{2, 4, 6, 8, 10}, HandCategory::NoHand, 0},
        NamedHand{{12, 12, 2, 3, 5}, HandCategory::Pair, 5}));

struct RunCase {
  Line line;
  bool upFromLowest;
  bool downFromHighest;
};

void PrintTo(const RunCase& run, std::ostream* out) { *out << Show(run.line); }

class Runs : public ::testing::TestWithParam<RunCase> {};

// The two halves of the small straight each catch the lines the other misses.
TEST_P(Runs, AreFoundFromEitherEnd) {
  const RunCase& run = GetParam();
  const LineCounts counts = CountLine(run.line);
  EXPECT_EQ(HasRunUpFromLowest(counts), run.upFromLowest) << Show(run.line);
  EXPECT_EQ(HasRunDownFromHighest(counts), run.downFromHighest) << Show(run.line);
  EXPECT_EQ(IsSmallStraight(counts), run.upFromLowest || run.downFromHighest);
}

INSTANTIATE_TEST_SUITE_P(Table, Runs,
                         ::testing::Values(RunCase{{2, 3, 4, 5, 12}, true, false},
                                           RunCase{{2, 9, 10, 11, 12}, false, true},
                                           RunCase{{5, 4, 3, 2, 6}, true, true},
                                           RunCase{{3, 4, 5, 6, 6}, true, true},
                                           RunCase{{2, 3, 4, 6, 7}, false, false}));

TEST(CountLine, CountsEachEqualValueOnce) {
  const LineCounts counts = CountLine(Line{7, 3, 7, 7, 12});
  EXPECT_EQ(counts.ofValue[7], 3);
  EXPECT_EQ(counts.ofValue[3], 1);
  EXPECT_EQ(counts.ofValue[12], 1);
  EXPECT_EQ(counts.ofValue[2], 0);
  EXPECT_EQ(counts.valuesOccurring, (std::array<int, 6>{0, 2, 0, 1, 0, 0}));
  EXPECT_EQ(counts.sorted, (Line{3, 7, 7, 7, 12}));
  EXPECT_EQ(CountLine(Line{9, 9, 9, 9, 9}).ofValue[9], 5);
}

}  // namespace
}  // namespace quintaro
