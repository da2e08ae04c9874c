// SPDX-License-Identifier: MIT
#include "hand.h"

#include <algorithm>

namespace quintaro {

namespace {

// Turns the five values of a line into points. CountLine sorts and tallies the values once, the
// named tests read only that LineCounts, and ClassifyLine returns the kind of the first test that
// holds, which PointsOf maps to points. Some tests also hold for better kinds, so the order in
// which they run is part of the result.
constexpr std::int16_t kLowestValue = 2;
constexpr std::int16_t kHighestValue = 12;

bool Contains(const LineCounts& counts, int value) {
  return std::binary_search(counts.sorted.begin(), counts.sorted.end(), value);
}

int Lowest(const LineCounts& counts) { return counts.sorted.front(); }
int Highest(const LineCounts& counts) { return counts.sorted.back(); }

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

// A value no board can hold (a line is only scored once complete) is counted by none of the
// counting hands, but still takes its place in the sorted values.
LineCounts CountLine(const Line& line) {
  LineCounts counts;
  // The tests rely on this order: Contains does a binary search, and Lowest and Highest read the
  // two ends.
  counts.sorted = line;
  std::sort(counts.sorted.begin(), counts.sorted.end());
  for (const std::int16_t v : line)
    if (v >= kLowestValue && v <= kHighestValue) ++counts.ofValue[static_cast<std::size_t>(v)];
  // Tallies the tallies: 7 7 7 4 4 gives ofValue[7] = 3 and ofValue[4] = 2, so valuesOccurring[3]
  // and valuesOccurring[2] are both 1, a full house.
  for (std::int16_t v = kLowestValue; v <= kHighestValue; ++v)
    if (const int n = counts.ofValue[static_cast<std::size_t>(v)]; n > 0)
      ++counts.valuesOccurring[static_cast<std::size_t>(n)];
  return counts;
}

bool IsFiveOfAKind(const LineCounts& counts) { return Lowest(counts) == Highest(counts); }

bool IsLargeStraight(const LineCounts& counts) {
  const int low = Lowest(counts);
  return Contains(counts, low + 1) && Contains(counts, low + 2) && Contains(counts, low + 3) &&
         Contains(counts, low + 4);
}

bool HasRunUpFromLowest(const LineCounts& counts) {
  const int low = Lowest(counts);
  return Contains(counts, low + 1) && Contains(counts, low + 2) && Contains(counts, low + 3);
}

bool HasRunDownFromHighest(const LineCounts& counts) {
  const int high = Highest(counts);
  return Contains(counts, high - 1) && Contains(counts, high - 2) && Contains(counts, high - 3);
}

// Four consecutive values leave only one other, so the run must touch the lowest or the highest
// value. 2 5 6 7 8 fails upward from 2 but passes downward from 8; 3 4 4 5 6 passes although the 4
// repeats.
bool IsSmallStraight(const LineCounts& counts) {
  return HasRunUpFromLowest(counts) || HasRunDownFromHighest(counts);
}

bool IsFullHouse(const LineCounts& counts) {
  return counts.valuesOccurring[3] > 0 && counts.valuesOccurring[2] > 0;
}

bool IsFourOfAKind(const LineCounts& counts) { return counts.valuesOccurring[4] > 0; }

bool IsTwoPair(const LineCounts& counts) { return counts.valuesOccurring[2] == 2; }

// Holds for a full house too, so ClassifyLine must test that first.
bool IsThreeOfAKind(const LineCounts& counts) { return counts.valuesOccurring[3] > 0; }

// Holds for a full house and two pair as well; it gives the right kind only as the last test.
bool IsPair(const LineCounts& counts) { return counts.valuesOccurring[2] > 0; }

HandCategory ClassifyLine(const Line& line) {
  const LineCounts counts = CountLine(line);
  if (IsFiveOfAKind(counts)) return HandCategory::FiveOfAKind;
  if (IsLargeStraight(counts)) return HandCategory::LargeStraight;
  if (IsSmallStraight(counts)) return HandCategory::SmallStraight;
  if (IsFullHouse(counts)) return HandCategory::FullHouse;
  if (IsFourOfAKind(counts)) return HandCategory::FourOfAKind;
  if (IsTwoPair(counts)) return HandCategory::TwoPair;
  if (IsThreeOfAKind(counts)) return HandCategory::ThreeOfAKind;
  if (IsPair(counts)) return HandCategory::Pair;
  return HandCategory::NoHand;
}

std::int16_t ScoreLine(const Line& line) { return PointsOf(ClassifyLine(line)); }

}  // namespace quintaro
