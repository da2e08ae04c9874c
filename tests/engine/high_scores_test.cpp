// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/high_scores.h"
#include "tests/support/fakes.h"
#include "tests/support/memory_store.h"
#include "tests/engine/table_printing.h"

namespace quintaro {
namespace {

using testing::FixedClock;
using testing::MemoryStore;

const std::string kNow = "2024/3/7 9:05";  // FixedClock's stamp

HighScoreTable TableOf(std::vector<HighScoreEntry> entries) {
  HighScoreTable table;
  for (std::size_t i = 0; i < entries.size(); ++i) table.entries[i] = entries[i];
  return table;
}

void Store(MemoryStore& store, const HighScoreTable& table) {
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    store.Put(rank, std::to_string(table.Rank(rank).score), table.Rank(rank).stamp);
}

HighScoreTable Loaded(MemoryStore& store) {
  HighScoreTable table;
  LoadHighScores(table, store);
  return table;
}

// ---- Entering the table ----------------------------------------------------------------

struct RecordCase {
  const char* name;
  HighScoreTable before;
  std::int16_t total;
  int rank;
  HighScoreTable after;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << "total " << c.total; }

class Recording : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Recording, EntersBelowEqualScoresAndShiftsTheRest) {
  const RecordCase& c = GetParam();
  MemoryStore store;
  Store(store, c.before);
  HighScoreTable table = c.before;
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, c.total), c.rank);
  EXPECT_EQ(table, c.after);
  // Saved in every case, entered or not: the store holds exactly the table.
  EXPECT_EQ(Loaded(store), c.after);
  EXPECT_EQ(store.writes.size(), 10u);
}

const HighScoreTable kFive = TableOf(
    {{300, "a"}, {250, "b"}, {200, "c"}, {150, "d"}, {100, "e"}});

INSTANTIATE_TEST_SUITE_P(
    Table, Recording,
    ::testing::Values(
        // 0 is not greater than 0.
        RecordCase{"ZeroIntoEmpty", HighScoreTable{}, 0, 0, HighScoreTable{}},
        RecordCase{"FirstScore", HighScoreTable{}, 120, 1, TableOf({{120, kNow}})},
        RecordCase{"TieGoesBelow",
                   TableOf({{300, "a"}, {250, "b"}, {250, "c"}, {100, "d"}, {0, ""}}), 250, 4,
                   TableOf({{300, "a"}, {250, "b"}, {250, "c"}, {250, kNow}, {100, "d"}})},
        RecordCase{"EqualToLastDoesNotEnter", kFive, 100, 0, kFive},
        RecordCase{"AboveTheBestShiftsAll", kFive, 301, 1,
                   TableOf({{301, kNow}, {300, "a"}, {250, "b"}, {200, "c"}, {150, "d"}})},
        RecordCase{"TieWithTheBest", kFive, 300, 2,
                   TableOf({{300, "a"}, {300, kNow}, {250, "b"}, {200, "c"}, {150, "d"}})},
        RecordCase{"JustAboveTheLast", kFive, 101, 5,
                   TableOf({{300, "a"}, {250, "b"}, {200, "c"}, {150, "d"}, {101, kNow}})},
        RecordCase{"NegativeIntoEmpty", HighScoreTable{}, -5, 0, HighScoreTable{}}),
    [](const ::testing::TestParamInfo<RecordCase>& param) { return std::string(param.param.name); });

TEST(Recording, SavesTheTenKeysInOrderWithPlainDecimals) {
  MemoryStore store;
  HighScoreTable table;
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 0), 0);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"HighScores/Score1", "0"}, {"HighScores/Score2", "0"}, {"HighScores/Score3", "0"},
      {"HighScores/Score4", "0"}, {"HighScores/Score5", "0"}, {"HighScores/User1", ""},
      {"HighScores/User2", ""},   {"HighScores/User3", ""},   {"HighScores/User4", ""},
      {"HighScores/User5", ""}};
  EXPECT_EQ(store.writes, expected);
}

// A second copy of the game saved a score after this copy loaded its table: the decision is
// taken on the table as it stands in the store, so that score is not overwritten.
TEST(Recording, DecidesOnTheStoredTableNotAnOldCopyOfIt) {
  MemoryStore store;
  HighScoreTable table = Loaded(store);  // this copy starts on an empty table
  Store(store, TableOf({{400, "other copy"}}));
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 250), 2);
  const HighScoreTable expected = TableOf({{400, "other copy"}, {250, kNow}});
  EXPECT_EQ(table, expected);
  EXPECT_EQ(Loaded(store), expected);
}

// Another copy of the game saves whenever this one is not in the middle of an update: a
// round's end and a Reset still leave the table they decided on, with the other copy's score
// in it (the round read the table it decided on) or gone (the Reset), and each is one save.
TEST(Recording, LandsWhateverAnotherCopySavesMeanwhile) {
  MemoryStore store;
  HighScoreTable table;
  std::int16_t theirs = 400;
  store.otherCopySaves = [&](MemoryStore& s) {
    HighScoreTable other = Loaded(s);  // (an update of its own: its save is whole)
    OfferScore(other, {theirs++, "other copy"});
    Store(s, other);
  };
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 450), 1);
  store.otherCopySaves = nullptr;
  EXPECT_EQ(table, TableOf({{450, kNow}, {400, "other copy"}}));
  EXPECT_EQ(Loaded(store), table);
  EXPECT_EQ(store.updates, 1);

  store.otherCopySaves = [&](MemoryStore& s) { Store(s, TableOf({{theirs++, "other copy"}})); };
  ResetHighScores(table, store);
  store.otherCopySaves = nullptr;
  EXPECT_EQ(Loaded(store), HighScoreTable{});
  EXPECT_EQ(store.updates, 2);
}

// Each read and write stands alone: a failed read keeps that entry as it was, a failed
// write is skipped, and nothing else is disturbed.
TEST(Recording, FailingReadsAndWritesAreSkipped) {
  MemoryStore store;
  Store(store, TableOf({{90, "stored"}, {80, "stored"}}));
  store.failingReads = {"HighScores/Score1", "HighScores/User2"};
  store.failingWrites = {"HighScores/Score3"};
  HighScoreTable table = TableOf({{500, "held"}, {400, "held"}});
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 450), 2);
  EXPECT_EQ(table, TableOf({{500, "stored"}, {450, kNow}, {80, "held"}}));
  EXPECT_EQ(store.writes.size(), 10u);
  EXPECT_EQ(store.values["HighScores/Score3"], "0");  // the write that failed
  EXPECT_EQ(store.values["HighScores/User3"], "held");

  store.failingReads = {"*"};
  store.failingWrites = {"*"};
  HighScoreTable kept = table;
  EXPECT_EQ(RecordRoundScore(kept, store, FixedClock{}, 600), 1);
  EXPECT_EQ(kept.Rank(1), (HighScoreEntry{600, kNow}));
  EXPECT_EQ(kept.Rank(2), table.Rank(1));
}

TEST(Reset, EmptiesTableAndStoreAndNothingComesBack) {
  MemoryStore store;
  Store(store, kFive);
  HighScoreTable table = kFive;
  ResetHighScores(table, store);
  EXPECT_EQ(table, HighScoreTable{});
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    EXPECT_EQ(store.values["HighScores/Score" + std::to_string(rank)], "0");
    EXPECT_EQ(store.values["HighScores/User" + std::to_string(rank)], "");
  }
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 35), 1);
  EXPECT_EQ(table, TableOf({{35, kNow}}));
  EXPECT_EQ(Loaded(store), table);
}

// ---- Stamps ----------------------------------------------------------------------------

TEST(Stamps, OnlyTheMinuteIsPadded) {
  EXPECT_EQ(FormatStamp({2024, 3, 7, 9, 5, 0}), "2024/3/7 9:05");
  EXPECT_EQ(FormatStamp({2024, 12, 31, 23, 59, 59}), "2024/12/31 23:59");
  EXPECT_EQ(FormatStamp({2025, 1, 1, 0, 0, 0}), "2025/1/1 0:00");
  for (const auto& [value, text] :
       {std::pair{0, "00"}, std::pair{5, "05"}, std::pair{9, "09"}, std::pair{10, "10"},
        std::pair{59, "59"}})
    EXPECT_EQ(ZeroPad(value), text);
}

// ---- Reading what is stored ------------------------------------------------------------

// A load while another copy saves table after table gives one table that was saved, never
// half of one save and half of the next; its ten reads go in the stored order.
TEST(Loading, GivesOneWholeTableWhileAnotherCopySaves) {
  MemoryStore store;
  int saves = 0;
  store.otherCopySaves = [&](MemoryStore& s) {
    ++saves;
    for (int rank = 1; rank <= kHighScoreRanks; ++rank)
      s.Put(rank, std::to_string(100 * saves + rank), "save " + std::to_string(saves));
  };
  const HighScoreTable table = Loaded(store);
  ASSERT_GE(saves, 1);
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    EXPECT_EQ(table.Rank(rank).stamp, table.Rank(1).stamp);
    EXPECT_EQ(table.Rank(rank).score, table.Rank(1).score - 1 + rank);
  }
  const std::vector<std::string> expected = {
      "HighScores/Score1", "HighScores/Score2", "HighScores/Score3", "HighScores/Score4",
      "HighScores/Score5", "HighScores/User1",  "HighScores/User2",  "HighScores/User3",
      "HighScores/User4",  "HighScores/User5"};
  EXPECT_EQ(store.reads, expected);
}

TEST(Loading, MissingKeysReadAsEmpty) {
  MemoryStore store;
  EXPECT_EQ(Loaded(store), HighScoreTable{});
  store.values["HighScores/User3"] = "2023/6/1 12:00";
  HighScoreTable table = kFive;
  LoadHighScores(table, store);
  EXPECT_EQ(table, TableOf({{0, ""}, {0, ""}, {0, "2023/6/1 12:00"}}));
}

// Scores this program never writes. A score is the leading decimal number, after blanks and
// with one sign, as a player who typed " 7" or "12 points" would mean it; a number that does
// not fit in 16 bits leaves the entry as it was, since it cannot be a real score and might
// have been one digit too many.
TEST(Loading, StoredScoreTexts) {
  struct Case {
    std::string text;
    std::optional<std::int16_t> score;
  };
  const std::vector<Case> cases = {
      {"", 0},          {"abc", 0},          {"12abc", 12},      {" 7", 7},
      {"\t 7", 7},      {"-3", -3},          {"+4", 4},          {"99999", std::nullopt},
      {"1e3", 1},       {"3.7", 3},          {"0012", 12},       {"32767", 32767},
      {"-32768", -32768}, {"32768", std::nullopt}, {"-32769", std::nullopt},
      {"99999999999999999999999", std::nullopt}, {"- 3", 0}, {"+-3", 0}, {"--3", 0},
      {"+", 0},         {"0x1F", 0},         {"\n7", 0},         {"7\n", 7},
      {"\xd9\xa1\xd9\xa2", 0},  // Arabic-Indic digits are not decimal digits here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseStoredScore(c.text), c.score) << '"' << c.text << '"';
    MemoryStore store;
    store.Put(2, c.text, "s");
    HighScoreTable table = TableOf({{11, "x"}, {22, "y"}});
    LoadHighScores(table, store);
    EXPECT_EQ(table.Rank(2).score, c.score.value_or(22)) << '"' << c.text << '"';
    EXPECT_EQ(table.Rank(1).score, 0);
  }
}

// A stamp is kept exactly as read: markup is text (the window shows it as plain text), line
// breaks stay, and a megabyte stays a megabyte. A save writes it back unchanged.
TEST(Loading, StampsAreKeptExactly) {
  const std::vector<std::string> stamps = {
      "<b>x</b>", "line one\nline two\r\nthree", std::string(1 << 20, 'm'),
      std::string("nul\0inside", 10), "  blanks  ", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93"};
  MemoryStore store;
  for (std::size_t i = 0; i < stamps.size() && i < 5; ++i)
    store.Put(static_cast<int>(i) + 1, std::to_string(500 - i), stamps[i]);
  HighScoreTable table = Loaded(store);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(table.entries[i].stamp, stamps[i]);
  // Entering at rank 1 moves every stamp down unchanged.
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 501), 1);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(store.values["HighScores/User" + std::to_string(i + 2)], stamps[i]);

  store.Put(1, "1", stamps[5]);
  EXPECT_EQ(Loaded(store).Rank(1).stamp, stamps[5]);
}

// Loading neither sorts nor checks: the table is taken as stored, and the walk down the
// ranks then works on it as it is.
TEST(Loading, UnrankedTableIsKeptAsStored) {
  MemoryStore store;
  Store(store, TableOf({{10, "a"}, {500, "b"}, {20, "c"}, {30, "d"}, {40, "e"}}));
  HighScoreTable table = Loaded(store);
  EXPECT_EQ(table.Rank(2).score, 500);
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 15), 1);
  EXPECT_EQ(table, TableOf({{15, kNow}, {10, "a"}, {500, "b"}, {20, "c"}, {30, "d"}}));
}

}  // namespace
}  // namespace quintaro
