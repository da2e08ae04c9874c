// SPDX-License-Identifier: MIT
// What a settings file anybody may have edited can hand the high-score table. The fuzzer's
// bytes become the ten stored texts, the reads that fail and a round's total; then a load,
// a record and a reload through the tests' in-memory store, each checked against a model.
//
// Input: two bytes of failing-read flags (bit k for the k-th of the ten reads), two bytes of
// total, then the ten texts separated by NUL bytes; a text of a single DEL (0x7f) is a key
// that is not there at all, and texts past the last one given are missing too.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/high_scores.h"
#include "tests/support/fakes.h"

namespace {

using namespace quintaro;

void Check(bool holds) {
  if (!holds) std::abort();
}

// The leading decimal number, worked out with std::from_chars rather than by hand.
std::optional<std::int16_t> ReferenceScore(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::int16_t{0};
  text.remove_prefix(start);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t end = std::min(text.find_first_not_of("0123456789"), text.size());
  if (end == 0) return std::int16_t{0};
  long long value = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + end, value);
  if (error == std::errc::result_out_of_range) return std::nullopt;
  Check(error == std::errc() && rest == text.data() + end);
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::string Key(int read) {
  return read < kHighScoreRanks ? "HighScores/Score" + std::to_string(read + 1)
                                : "HighScores/User" + std::to_string(read - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const unsigned failing = data[0] | (data[1] << 8);
  const auto total = static_cast<std::int16_t>(data[2] | (data[3] << 8));
  std::vector<std::optional<std::string>> texts(10);
  {
    std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    for (int read = 0; read < 10 && !rest.empty(); ++read) {
      const std::size_t end = std::min(rest.find('\0'), rest.size());
      const std::string_view text = rest.substr(0, end);
      if (text != "\x7f") texts[static_cast<std::size_t>(read)] = std::string(text);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }

  testing::MemoryStore store;
  for (int read = 0; read < 10; ++read) {
    const auto& text = texts[static_cast<std::size_t>(read)];
    if (text) {
      store.values[Key(read)] = *text;
      if (read < kHighScoreRanks) Check(ParseStoredScore(*text) == ReferenceScore(*text));
    }
    if (failing & (1u << read)) store.failingReads.insert(Key(read));
  }
  Check(ParseStoredScore(std::string_view(reinterpret_cast<const char*>(data), size)) ==
        ReferenceScore(std::string_view(reinterpret_cast<const char*>(data), size)));

  // The load, against the rules: a failed read or an out-of-range score keeps the entry.
  HighScoreTable before;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    before.entries[rank - 1] = {static_cast<std::int16_t>(7 * rank), "before"};
  HighScoreTable expected = before;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    HighScoreEntry& entry = expected.entries[rank - 1];
    const auto& score = texts[static_cast<std::size_t>(rank - 1)];
    const auto& stamp = texts[static_cast<std::size_t>(rank + 4)];
    if (!(failing & (1u << (rank - 1)))) {
      if (const auto parsed = ReferenceScore(score.value_or(""))) entry.score = *parsed;
    }
    if (!(failing & (1u << (rank + 4)))) entry.stamp = stamp.value_or("");
  }
  HighScoreTable table = before;
  LoadHighScores(table, store);
  Check(table == expected);

  // The record, against a model of the walk down the ranks.
  int rank = 0;
  for (int r = 1; r <= kHighScoreRanks && rank == 0; ++r)
    if (total > expected.Rank(r).score) rank = r;
  if (rank != 0) {
    for (int r = kHighScoreRanks; r > rank; --r) expected.entries[r - 1] = expected.entries[r - 2];
    expected.entries[rank - 1] = {total, FormatStamp(testing::FixedClock{}.Now())};
  }
  table = before;
  Check(RecordRoundScore(table, store, testing::FixedClock{}, total) == rank);
  Check(table == expected);
  Check(store.depth == 0);

  // What was saved loads back as the same table.
  store.failingReads.clear();
  HighScoreTable reloaded;
  LoadHighScores(reloaded, store);
  Check(reloaded == expected);
  return 0;
}
