// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

namespace quintaro {

// The five values of one complete row or column, each 2 to 12, in board order.
using Line = std::array<std::int16_t, 5>;

// In the order the tests run, which is also the order of precedence: the first kind a
// line fits always pays best.
enum class HandCategory {
  FiveOfAKind,
  LargeStraight,
  SmallStraight,
  FullHouse,
  FourOfAKind,
  TwoPair,
  ThreeOfAKind,
  Pair,
  NoHand,
};

std::int16_t PointsOf(HandCategory category);

// What the named tests read, worked out once for a line: its values in ascending order, and
// how often each of the values 2 to 12 occurs.
struct LineCounts {
  Line sorted{};
  std::array<int, 13> ofValue{};  // [v]: how often v occurs, for v = 2 to 12
  // [n]: how many of the values 2 to 12 occur exactly n times, for n = 1 to 5.
  std::array<int, 6> valuesOccurring{};
};

LineCounts CountLine(const Line& line);

// The tests of the rules, in the order ClassifyLine runs them.
bool IsFiveOfAKind(const LineCounts& counts);
bool IsLargeStraight(const LineCounts& counts);
bool HasRunUpFromLowest(const LineCounts& counts);
bool HasRunDownFromHighest(const LineCounts& counts);
bool IsSmallStraight(const LineCounts& counts);
bool IsFullHouse(const LineCounts& counts);
bool IsFourOfAKind(const LineCounts& counts);
bool IsTwoPair(const LineCounts& counts);
bool IsThreeOfAKind(const LineCounts& counts);
bool IsPair(const LineCounts& counts);

// The first kind, in the order of HandCategory, that the line fits.
HandCategory ClassifyLine(const Line& line);

// The line's points: 0, 5, 10, 15, 20, 25, 30, 40 or 50, those of its ClassifyLine kind.
// Order never matters.
std::int16_t ScoreLine(const Line& line);

}  // namespace quintaro
