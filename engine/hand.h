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

int CountValue(std::int16_t value, const Line& line);

bool IsFiveOfAKind(const Line& line);
bool IsLargeStraight(const Line& line);
bool HasRunUpFromLowest(const Line& line);
bool HasRunDownFromHighest(const Line& line);
bool IsSmallStraight(const Line& line);
bool IsFullHouse(const Line& line);
bool IsFourOfAKind(const Line& line);
bool IsTwoPair(const Line& line);
bool IsThreeOfAKind(const Line& line);
bool IsPair(const Line& line);

HandCategory ClassifyLine(const Line& line);

// The line's points: 0, 5, 10, 15, 20, 25, 30, 40 or 50, those of ClassifyLine's kind,
// worked out in one pass. Order never matters.
std::int16_t ScoreLine(const Line& line);

}  // namespace quintaro
