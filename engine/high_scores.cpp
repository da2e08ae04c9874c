// SPDX-License-Identifier: MIT
#include "high_scores.h"

#include <limits>

namespace quintaro {

namespace {

// Keeps five ranked scores, each with a stamp, in step with a text store that has one key per rank
// for either part. A finished round goes through RecordRoundScore, which loads, offers and saves
// inside one update, so the score is ranked against what the store holds and not against an older
// table in memory. Missing or malformed score texts load as numbers instead of stopping the load.
std::string ScoreKey(int rank) { return "Score" + std::to_string(rank); }
std::string StampKey(int rank) { return "User" + std::to_string(rank); }

bool Write(SettingsStore& store, const std::string& key, std::string_view value) {
  return store.WriteValue(kStoreApplication, kStoreSection, key, value);
}

std::optional<std::string> Read(SettingsStore& store, const std::string& key) {
  return store.ReadValue(kStoreApplication, kStoreSection, key, "");
}

}  // namespace

std::string ZeroPad(int value) {
  std::string text = std::to_string(value);
  if (value < 10) text.insert(text.begin(), '0');
  return text;
}

std::string FormatStamp(const LocalDateTime& when) {
  return std::to_string(when.year) + "/" + std::to_string(when.month) + "/" +
         std::to_string(when.day) + " " + std::to_string(when.hour) + ":" +
         ZeroPad(when.minute);
}

std::optional<std::int16_t> ParseStoredScore(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr long kLimit = 1L << 16;  // far enough past the range to stop accumulating
  long magnitude = 0;
  bool anyDigit = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    // Later digits are consumed but no longer counted: "700000" stops at 70000, which the range
    // test below rejects. The magnitude cannot pass 655359, so a 32-bit long does not overflow.
    if (magnitude < kLimit) magnitude = magnitude * 10 + (text[i] - '0');
  }
  // A key with nothing stored reads as an empty text and so gives a score of 0.
  if (!anyDigit) return std::int16_t{0};
  const long value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void LoadHighScores(HighScoreTable& table, SettingsStore& store) {
  // Another copy of the game may save between two of the ten reads.
  const StoreUpdate update(store);
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    const auto text = Read(store, ScoreKey(rank));
    if (!text) continue;  // a failed read leaves the entry as it was
    if (const auto score = ParseStoredScore(*text)) table.entries[rank - 1].score = *score;
  }
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    if (auto text = Read(store, StampKey(rank))) table.entries[rank - 1].stamp = std::move(*text);
  }
}

void SaveHighScores(const HighScoreTable& table, SettingsStore& store) {
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    Write(store, ScoreKey(rank), std::to_string(table.Rank(rank).score));
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    Write(store, StampKey(rank), table.Rank(rank).stamp);
}

// A tie ranks below the score already there: 30 offered to 50, 40, 30, 20, 10 enters at rank 4 and
// gives 50, 40, 30, 30, 20. A score of 0 cannot enter an empty table.
int OfferScore(HighScoreTable& table, HighScoreEntry entry) {
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    if (entry.score > table.Rank(rank).score) {
      // Works from the bottom up, so that an entry is moved down before the one above overwrites
      // it.
      for (int below = kHighScoreRanks; below > rank; --below)
        table.entries[below - 1] = std::move(table.entries[below - 2]);
      table.entries[rank - 1] = std::move(entry);
      return rank;
    }
  }
  return 0;
}

int RecordRoundScore(HighScoreTable& table, SettingsStore& store, const Clock& clock,
                     std::int16_t total) {
  // The update LoadHighScores opens nests in this one, which closes after the save, on return.
  const StoreUpdate update(store);
  LoadHighScores(table, store);
  const int entered = OfferScore(table, HighScoreEntry{total, FormatStamp(clock.Now())});
  SaveHighScores(table, store);
  return entered;
}

void ResetHighScores(HighScoreTable& table, SettingsStore& store) {
  const StoreUpdate update(store);
  table = HighScoreTable{};
  SaveHighScores(table, store);
}

}  // namespace quintaro
