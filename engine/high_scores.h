// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services.h"

namespace quintaro {

inline constexpr std::string_view kStoreApplication = "QTR";
inline constexpr std::string_view kStoreSection = "HighScores";
inline constexpr int kHighScoreRanks = 5;

struct HighScoreEntry {
  std::int16_t score = 0;
  std::string stamp;  // empty, or the date and time the score entered, as FormatStamp
  bool operator==(const HighScoreEntry&) const = default;
};

struct HighScoreTable {
  std::array<HighScoreEntry, kHighScoreRanks> entries;  // rank 1 first

  const HighScoreEntry& Rank(int rank) const { return entries[static_cast<std::size_t>(rank - 1)]; }
  bool operator==(const HighScoreTable&) const = default;
};

// "05", "10", "59".
std::string ZeroPad(int value);

// "2024/3/7 9:05": only the minute is padded.
std::string FormatStamp(const LocalDateTime& when);

// The score a stored text stands for: its leading decimal number, after any blanks and
// with an optional sign ("12abc" is 12, "1e3" is 1, " 7" is 7, "-3" is -3, "+4" is 4);
// a text that does not begin with a number is 0. Nothing when the number does not fit in
// 16 bits, so that the entry keeps what it held.
std::optional<std::int16_t> ParseStoredScore(std::string_view text);

void LoadHighScores(HighScoreTable& table, SettingsStore& store);
// Enters a score at the first rank whose score is lower, moving the ranks below it down one
// and dropping the last. Returns the rank, or 0 when the score does not enter.
int OfferScore(HighScoreTable& table, HighScoreEntry entry);
void SaveHighScores(const HighScoreTable& table, SettingsStore& store);

// Offers a finished round's total and saves the table, also when the total does not enter.
// The decision is taken on the table as it stands in the store at that moment, in one update
// that reads first, so that the store keeps it as a score offered, never as a table that
// would overwrite another copy's save. Returns the rank it entered at, or 0.
int RecordRoundScore(HighScoreTable& table, SettingsStore& store, const Clock& clock,
                     std::int16_t total);

// Empties the table and writes the ten keys without reading them first: the store keeps it as
// a Reset, which empties what the table holds when it lands.
void ResetHighScores(HighScoreTable& table, SettingsStore& store);

}  // namespace quintaro
