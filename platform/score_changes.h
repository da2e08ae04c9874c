// SPDX-License-Identifier: MIT
// What one update did to the table, kept in memory until a save lands it on the file's table.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "engine/high_scores.h"
#include "platform/ini_text.h"

namespace quintaro::store {

struct ScoreChange {
  std::optional<HighScoreTable> sets;   // the table becomes this one
  std::vector<HighScoreEntry> offered;  // else these are offered to it, in order
};

// An update that read the table first and left it as the old one with some scores offered
// offers those (none, for a round that did not enter); any other sets the table it left.
ScoreChange ChangeOf(const HighScoreTable& before, const HighScoreTable& after, bool readFirst);

HighScoreTable TableOf(const IniText& text);  // the ten keys, read as the engine reads them

// Lands the changes in order, writes all ten keys and drops the earlier build's bookkeeping.
void Apply(IniText& text, const std::vector<ScoreChange>& changes);

// "the score 250 of 2024/3/7 9:05, a Reset".
QString Describe(const std::vector<ScoreChange>& changes);

}  // namespace quintaro::store
