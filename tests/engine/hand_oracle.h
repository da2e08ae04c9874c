// SPDX-License-Identifier: MIT
// The points of a line worked out another way than the engine does: from the sizes of the
// groups of equal values, largest first, and the longest run of consecutive values.
// Shared by the tests and the fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/hand.h"

namespace quintaro::testing {

inline std::int16_t OracleScore(const Line& line) {
  Line sorted = line;
  std::sort(sorted.begin(), sorted.end());

  std::vector<int> groups;  // sizes of the runs of equal values in the sorted line
  int longestRun = 1;       // consecutive distinct values
  int run = 1;
  int group = 1;
  for (std::size_t i = 1; i <= sorted.size(); ++i) {
    if (i < sorted.size() && sorted[i] == sorted[i - 1]) {
      ++group;
      continue;
    }
    groups.push_back(group);
    group = 1;
    if (i == sorted.size()) break;
    run = sorted[i] == sorted[i - 1] + 1 ? run + 1 : 1;
    longestRun = std::max(longestRun, run);
  }
  std::sort(groups.begin(), groups.end(), std::greater<>());

  const auto shape = [&](std::vector<int> expected) { return groups == expected; };
  if (shape({5})) return 50;
  if (longestRun >= 5) return 40;
  if (longestRun >= 4) return 30;
  if (shape({3, 2})) return 25;
  if (shape({4, 1})) return 20;
  if (shape({2, 2, 1})) return 15;
  if (shape({3, 1, 1})) return 10;
  if (shape({2, 1, 1, 1})) return 5;
  return 0;
}

}  // namespace quintaro::testing
