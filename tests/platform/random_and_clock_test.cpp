// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>

#include "engine/dice.h"
#include "platform/platform.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

const float kLargestBelowOne = std::nextafter(1.0f, 0.0f);

// A value of exactly 1 would make a die of 7; everything reaching the dice is below 1.
TEST(KeepBelowOne, MapsEveryFloatIntoTheHalfOpenRange) {
  const struct {
    float raw, kept;
  } cases[] = {
      {0.0f, 0.0f},
      {0.5f, 0.5f},
      {kLargestBelowOne, kLargestBelowOne},
      {1.0f, kLargestBelowOne},
      {1.5f, kLargestBelowOne},
      {std::numeric_limits<float>::infinity(), kLargestBelowOne},
      {-std::numeric_limits<float>::denorm_min(), 0.0f},
      {-std::numeric_limits<float>::infinity(), 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeepBelowOne(c.raw), c.kept) << c.raw;
    EXPECT_LT(std::floor(6.0f * KeepBelowOne(c.raw)) + 1, 7.0f) << c.raw;
  }
}

TEST(StdRandomSource, GivesValuesBelowOneAndEveryFaceForTheSixtySeeds) {
  StdRandomSource random;
  std::set<int> firstDice;
  for (unsigned seed = 0; seed < 60; ++seed) {
    random.Reseed(seed);
    for (int i = 0; i < 2000; ++i) {
      const float r = random.Next();
      ASSERT_GE(r, 0.0f);
      ASSERT_LT(r, 1.0f);
    }
    GameState state;
    testing::FixedClock clock;
    clock.now.second = static_cast<int>(seed);
    const auto dice = RollDice(state, random, clock);
    ASSERT_TRUE(dice);
    firstDice.insert(dice->die1);
  }
  EXPECT_EQ(firstDice, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// Reseeding with the same second gives the same dice: the roll depends on the seed alone,
// not on what was drawn before.
TEST(StdRandomSource, ReseedingStartsTheSequenceAgain) {
  StdRandomSource random;
  random.Reseed(17);
  const float a = random.Next(), b = random.Next();
  random.Next();
  random.Reseed(17);
  EXPECT_EQ(random.Next(), a);
  EXPECT_EQ(random.Next(), b);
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
