// SPDX-License-Identifier: MIT
#include "platform/score_changes.h"

#include <QStringList>
#include <algorithm>

namespace quintaro::store {

namespace {

// Reduces an update of the high-score table to a change that can be replayed later on a table that
// has moved on. ChangeOf derives the change from the tables before and after; Apply reads the
// current table from the text through TableOf, replays the changes and writes the result back.
// Offers compete with whatever scores the text holds by then, while a whole table replaces them.
const QString kGroup = QStringLiteral("HighScores");

QString Key(const char* name, int rank) { return QLatin1StringView(name) + QString::number(rank); }

}  // namespace

ScoreChange ChangeOf(const HighScoreTable& before, const HighScoreTable& after, bool readFirst) {
  std::vector<HighScoreEntry> left(before.entries.begin(), before.entries.end());
  ScoreChange offer;
  for (const HighScoreEntry& entry : after.entries) {  // those of `after` that `before` lacks
    // Each match is used up, so duplicates count: with one such entry before and two after, the
    // second is offered.
    if (const auto same = std::find(left.begin(), left.end(), entry); same != left.end())
      left.erase(same);
    else if (entry != HighScoreEntry{})
      offer.offered.push_back(entry);
  }
  // Replaying the offers on the old table proves they explain the whole update; if an old entry
  // was altered or dropped otherwise, the results differ and the new table is kept whole.
  HighScoreTable offeredTo = before;
  for (const HighScoreEntry& entry : offer.offered) OfferScore(offeredTo, entry);
  return readFirst && offeredTo == after ? offer : ScoreChange{after, {}};
}

HighScoreTable TableOf(const IniText& text) {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    // A missing or unparsable score reads as 0, a missing stamp as empty.
    const std::string score = text.Value(kGroup, Key("Score", rank)).value_or(QString()).toStdString();
    const std::string stamp = text.Value(kGroup, Key("User", rank)).value_or(QString()).toStdString();
    table.entries[rank - 1] = {ParseStoredScore(score).value_or(0), stamp};
  }
  return table;
}

void Apply(IniText& text, const std::vector<ScoreChange>& changes) {
  HighScoreTable table = TableOf(text);
  for (const ScoreChange& change : changes) {
    // This discards the effect of earlier changes; later offers build on the new table.
    if (change.sets) table = *change.sets;
    for (const HighScoreEntry& entry : change.offered) OfferScore(table, entry);
  }
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    text.SetValue(kGroup, Key("Score", rank), QString::number(table.Rank(rank).score));
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    text.SetValue(kGroup, Key("User", rank), QString::fromStdString(table.Rank(rank).stamp));
  text.RemoveGroup(QStringLiteral("ScoreRecords"));
}

QString Describe(const std::vector<ScoreChange>& changes) {
  QStringList items;
  for (const ScoreChange& change : changes) {
    if (change.sets) items << QLatin1StringView(*change.sets == HighScoreTable{} ? "a Reset" : "a table set whole");
    for (const HighScoreEntry& entry : change.offered)
      items << QStringLiteral("the score %1 of %2").arg(entry.score).arg(QString::fromStdString(entry.stamp));
  }
  return items.join(QStringLiteral(", "));
}

}  // namespace quintaro::store
