// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <utility>

#include "engine/dice.h"
#include "platform/platform.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

struct RollCounts {
  std::array<std::array<long, 6>, 6> pairs{};  // [die1 - 1][die2 - 1]
  long rolls = 0;
  long repeatsInOneSecond = 0;  // a roll equal to the one before it, in the same second
  long rollsAfterOneInTheSameSecond = 0;
};

// Plays rolls the way the game does (reseed from the clock, die1, die2, place), with every
// second from 0 to 59 in turn and several rolls within each.
RollCounts PlayRolls(RandomSource& random, int passes, int rollsPerSecond) {
  RollCounts counts;
  testing::FixedClock clock;
  for (int pass = 0; pass < passes; ++pass) {
    for (int second = 0; second < 60; ++second) {
      clock.now.second = second;
      std::optional<DiceRoll> previous;
      for (int i = 0; i < rollsPerSecond; ++i) {
        GameState state;
        const auto dice = RollDice(state, random, clock);
        if (!dice) ADD_FAILURE() << "roll refused";
        if (!dice) return counts;
        ++counts.pairs[dice->die1 - 1][dice->die2 - 1];
        ++counts.rolls;
        if (previous) {
          ++counts.rollsAfterOneInTheSameSecond;
          if (*previous == *dice) ++counts.repeatsInOneSecond;
        }
        previous = dice;
      }
    }
  }
  return counts;
}

// Critical values of the chi-square distribution for p = 0.0001.
constexpr double kChiSquare35 = 74.93;  // 35 degrees of freedom: 36 pairs
constexpr double kChiSquare25 = 60.14;  // 25: the 6 by 6 table of die1 against die2

// The dice are fair whatever the clock says: every pair comes up with its chance of 1 in
// 36, the second die does not depend on the first, and a roll within the same second as
// the one before repeats it no more often than chance. (A generator set from the second
// alone had only 60 possible rolls, and never a 2.)
TEST(StdRandomSource, RollsAreFairForEverySecond) {
  for (const std::uint64_t startSeed : {1ull, 20241218ull, 0xfeedfacecafebeefull}) {
    SCOPED_TRACE(startSeed);
    StdRandomSource random(startSeed);
    const RollCounts counts = PlayRolls(random, 500, 4);  // 120,000 rolls
    ASSERT_EQ(counts.rolls, 120000);

    const double expected = counts.rolls / 36.0;
    double pairChiSquare = 0;
    std::array<long, 6> first{}, second{};
    for (int a = 0; a < 6; ++a) {
      for (int b = 0; b < 6; ++b) {
        const long n = counts.pairs[a][b];
        EXPECT_GT(n, 0) << "pair " << a + 1 << "-" << b + 1 << " never came up";
        pairChiSquare += (n - expected) * (n - expected) / expected;
        first[a] += n;
        second[b] += n;
      }
    }
    EXPECT_LT(pairChiSquare, kChiSquare35);

    double independence = 0;
    for (int a = 0; a < 6; ++a) {
      for (int b = 0; b < 6; ++b) {
        const double e = static_cast<double>(first[a]) * second[b] / counts.rolls;
        independence += (counts.pairs[a][b] - e) * (counts.pairs[a][b] - e) / e;
      }
    }
    EXPECT_LT(independence, kChiSquare25);

    const double repeatRate =
        static_cast<double>(counts.repeatsInOneSecond) / counts.rollsAfterOneInTheSameSecond;
    EXPECT_NEAR(repeatRate, 1.0 / 36.0, 0.01);
  }
}

// The generator as the game builds it takes its start-up state from the system: two copies
// started together do not roll alike, and within one second every pair can come up.
TEST(StdRandomSource, StartsFromTheSystemsEntropy) {
  StdRandomSource a, b;
  const RollCounts fromA = PlayRolls(a, 1, 200), fromB = PlayRolls(b, 1, 200);
  EXPECT_NE(fromA.pairs, fromB.pairs);

  StdRandomSource random;
  testing::FixedClock clock;
  clock.now.second = 42;
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < 5000; ++i) {
    GameState state;
    const auto dice = RollDice(state, random, clock);
    ASSERT_TRUE(dice);
    seen.emplace(dice->die1, dice->die2);
  }
  EXPECT_EQ(seen.size(), 36u);
}

// Every value is below 1 and at least 0, and both ends of the range are reached by faces
// 1 and 6.
TEST(StdRandomSource, GivesValuesInTheHalfOpenRange) {
  StdRandomSource random(7);
  float low = 1.0f, high = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    if (i % 1000 == 0) random.Reseed(static_cast<unsigned>(i / 1000 % 60));
    const float r = random.Next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_LT(low, 1.0f / 6.0f);
  EXPECT_GE(high, 5.0f / 6.0f);
}

// The same start-up state and the same seconds replay the same rolls (what the tests rely
// on); the same second twice in a row does not restart the sequence.
TEST(StdRandomSource, ReseedingMixesTheSecondIntoTheState) {
  StdRandomSource a(99), b(99);
  a.Reseed(17);
  b.Reseed(17);
  EXPECT_EQ(a.Next(), b.Next());
  a.Reseed(17);
  const float afterSecondReseed = a.Next();
  StdRandomSource c(99);
  c.Reseed(17);
  EXPECT_NE(afterSecondReseed, c.Next());
}

// The stamp and the seed are read in local time, not in UTC.
TEST(SystemClock, ReadsLocalTime) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "<+0545>-5:45", 1);
  ::tzset();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(5 * 3600 + 45 * 60);
    const LocalDateTime now = SystemClock{}.Now();
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(5 * 3600 + 45 * 60);
    if (expected.time().minute() != after.time().minute()) continue;  // a minute turned over
    EXPECT_EQ(now.year, expected.date().year());
    EXPECT_EQ(now.month, expected.date().month());
    EXPECT_EQ(now.day, expected.date().day());
    EXPECT_EQ(now.hour, expected.time().hour());
    EXPECT_EQ(now.minute, expected.time().minute());
    EXPECT_GE(now.second, 0);
    EXPECT_LE(now.second, 59);
    break;
  }
  if (previous) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace quintaro
