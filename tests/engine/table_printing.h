// SPDX-License-Identifier: MIT
// Readable failure messages for the engine's records.
#pragma once

#include <ostream>

#include "engine/high_scores.h"

namespace quintaro {

inline void PrintTo(const HighScoreEntry& entry, std::ostream* out) {
  *out << entry.score << " \"" << (entry.stamp.size() > 40 ? entry.stamp.substr(0, 40) + "..." : entry.stamp)
       << "\"";
}

inline void PrintTo(const HighScoreTable& table, std::ostream* out) {
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    *out << (rank == 1 ? "[" : ", ");
    PrintTo(table.Rank(rank), out);
  }
  *out << "]";
}

}  // namespace quintaro
