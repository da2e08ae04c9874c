// SPDX-License-Identifier: MIT
#include "hand.h"

#include <algorithm>

namespace quintaro {

namespace {

constexpr std::int16_t kLowestValue = 2;
constexpr std::int16_t kHighestValue = 12;

bool Contains(const Line& line, int value) {
  return std::find(line.begin(), line.end(), value) != line.end();
}

// How many of the values 2 to 12 occur exactly `count` times in the line.
int ValuesWithCount(const Line& line, int count) {
  int found = 0;
  for (std::int16_t v = kLowestValue; v <= kHighestValue; ++v)
    if (CountValue(v, line) == count) ++found;
  return found;
}

}  // namespace

std::int16_t PointsOf(HandCategory category) {
  switch (category) {
    case HandCategory::FiveOfAKind: return 50;
    case HandCategory::LargeStraight: return 40;
    case HandCategory::SmallStraight: return 30;
    case HandCategory::FullHouse: return 25;
    case HandCategory::FourOfAKind: return 20;
    case HandCategory::TwoPair: return 15;
    case HandCategory::ThreeOfAKind: return 10;
    case HandCategory::Pair: return 5;
    case HandCategory::NoHand: return 0;
  }
  return 0;
}

int CountValue(std::int16_t value, const Line& line) {
  int count = 0;
  for (const std::int16_t v : line)
    if (v == value) ++count;
  return count;
}

bool IsFiveOfAKind(const Line& line) {
  return line[0] == line[1] && line[1] == line[2] && line[2] == line[3] && line[3] == line[4];
}

bool IsLargeStraight(const Line& line) {
  const int low = *std::min_element(line.begin(), line.end());
  return Contains(line, low + 1) && Contains(line, low + 2) && Contains(line, low + 3) &&
         Contains(line, low + 4);
}

bool HasRunUpFromLowest(const Line& line) {
  const int low = *std::min_element(line.begin(), line.end());
  return Contains(line, low + 1) && Contains(line, low + 2) && Contains(line, low + 3);
}

bool HasRunDownFromHighest(const Line& line) {
  const int high = *std::max_element(line.begin(), line.end());
  return Contains(line, high - 1) && Contains(line, high - 2) && Contains(line, high - 3);
}

bool IsSmallStraight(const Line& line) {
  return HasRunUpFromLowest(line) || HasRunDownFromHighest(line);
}

bool IsFullHouse(const Line& line) {
  return ValuesWithCount(line, 3) > 0 && ValuesWithCount(line, 2) > 0;
}

bool IsFourOfAKind(const Line& line) { return ValuesWithCount(line, 4) > 0; }

bool IsTwoPair(const Line& line) { return ValuesWithCount(line, 2) == 2; }

bool IsThreeOfAKind(const Line& line) { return ValuesWithCount(line, 3) > 0; }

bool IsPair(const Line& line) { return ValuesWithCount(line, 2) > 0; }

HandCategory ClassifyLine(const Line& line) {
  if (IsFiveOfAKind(line)) return HandCategory::FiveOfAKind;
  if (IsLargeStraight(line)) return HandCategory::LargeStraight;
  if (IsSmallStraight(line)) return HandCategory::SmallStraight;
  if (IsFullHouse(line)) return HandCategory::FullHouse;
  if (IsFourOfAKind(line)) return HandCategory::FourOfAKind;
  if (IsTwoPair(line)) return HandCategory::TwoPair;
  if (IsThreeOfAKind(line)) return HandCategory::ThreeOfAKind;
  if (IsPair(line)) return HandCategory::Pair;
  return HandCategory::NoHand;
}

// The same answer as running the ordered tests (ClassifyLine), taken from one pass over
// the line, since the board is rescored after every placement. The sum over the five
// values of how often each occurs tells every counting hand apart (5 all different, 7 a
// pair, 9 two pairs, 11 three of a kind, 13 a full house, 17 four, 25 five), and the set
// of values present, as bits, shows runs of four or five consecutive values. A value off
// the board is left to the ordered tests.
std::int16_t ScoreLine(const Line& line) {
  // How often each value occurs, four bits a value, kept in one register.
  std::uint64_t counts = 0;
  unsigned present = 0;
  for (const std::int16_t v : line) {
    if (v < kLowestValue || v > kHighestValue) return PointsOf(ClassifyLine(line));
    counts += std::uint64_t{1} << (4 * v);
    present |= 1u << v;
  }
  int sumOfCounts = 0;
  for (const std::int16_t v : line) sumOfCounts += static_cast<int>((counts >> (4 * v)) & 0xF);
  if (sumOfCounts == 25) return PointsOf(HandCategory::FiveOfAKind);
  const unsigned runsOfFour = present & (present >> 1) & (present >> 2) & (present >> 3);
  if (runsOfFour & (present >> 4)) return PointsOf(HandCategory::LargeStraight);
  if (runsOfFour) return PointsOf(HandCategory::SmallStraight);
  switch (sumOfCounts) {
    case 13: return PointsOf(HandCategory::FullHouse);
    case 17: return PointsOf(HandCategory::FourOfAKind);
    case 9: return PointsOf(HandCategory::TwoPair);
    case 11: return PointsOf(HandCategory::ThreeOfAKind);
    case 7: return PointsOf(HandCategory::Pair);
    default: return PointsOf(HandCategory::NoHand);
  }
}

}  // namespace quintaro
