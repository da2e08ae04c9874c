// SPDX-License-Identifier: MIT
// What one update of the table did, kept in memory until a save lands it on the table as it
// then stands in the file: scores offered to it, or a Reset that empties what it holds.
#pragma once

#include <QString>
#include <vector>

#include "engine/high_scores.h"
#include "platform/ini_text.h"

namespace quintaro::store {

struct ScoreChange {
  // Sets the table to `table` (a Reset: the empty one); otherwise offers each entry of
  // `table` that is not empty.
  bool sets = false;
  HighScoreTable table;
};

// The change an update made, from the table it began on to the one it left: scores offered
// when it read the table first and the new table is the old one with them offered, a table
// set outright otherwise. A round that did not enter offers nothing, and is still a change:
// every round's end writes the table.
ScoreChange ChangeOf(const HighScoreTable& before, const HighScoreTable& after, bool readFirst);

// The table's ten keys in the text.
HighScoreTable TableOf(const IniText& text);

// Lands the changes on the table in `text`, in the order made, writes all ten keys and drops
// the group an earlier build kept its bookkeeping in.
void Apply(IniText& text, const std::vector<ScoreChange>& changes);

// "the score 250 of 2024/3/7 9:05, a Reset": what the changes would add or undo; empty when
// they hold nothing a player would miss.
QString Describe(const std::vector<ScoreChange>& changes);

}  // namespace quintaro::store
