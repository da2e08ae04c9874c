// SPDX-License-Identifier: MIT
// ScoreLine against the tests' oracle on lines from the fuzzer, in every order; and on raw
// 16-bit values no board can hold, where it must still answer with a hand's points.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/hand.h"
#include "tests/engine/hand_oracle.h"

namespace {

using quintaro::Line;

bool IsPoints(std::int16_t points) {
  for (const std::int16_t p : {0, 5, 10, 15, 20, 25, 30, 40, 50})
    if (points == p) return true;
  return false;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  Line line{};
  for (std::size_t i = 0; i < 5; ++i) line[i] = static_cast<std::int16_t>(2 + data[i] % 11);
  const std::int16_t points = quintaro::ScoreLine(line);
  Check(points == quintaro::testing::OracleScore(line));
  Check(points == quintaro::PointsOf(quintaro::ClassifyLine(line)));
  const quintaro::LineCounts counts = quintaro::CountLine(line);
  Check(quintaro::IsSmallStraight(counts) ==
        (quintaro::HasRunUpFromLowest(counts) || quintaro::HasRunDownFromHighest(counts)));
  Line order = line;
  std::sort(order.begin(), order.end());
  do {
    Check(quintaro::ScoreLine(order) == points);
  } while (std::next_permutation(order.begin(), order.end()));

  if (size >= 15) {
    Line raw{};
    for (std::size_t i = 0; i < 5; ++i)
      raw[i] = static_cast<std::int16_t>(data[5 + 2 * i] | (data[6 + 2 * i] << 8));
    Check(IsPoints(quintaro::ScoreLine(raw)));
    int counted = 0;
    for (const int n : quintaro::CountLine(raw).ofValue) counted += n;
    Check(counted <= 5);
  }
  return 0;
}
