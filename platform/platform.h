// SPDX-License-Identifier: MIT
// The real clock, dice generator and settings store behind the engine's interfaces.
#pragma once

#include <cstdint>
#include <random>

#include "engine/services.h"
#include "platform/ini_score_store.h"

namespace quintaro {

// The local date and time, as the player's desktop shows it.
class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
};

// The dice generator: a Mersenne Twister whose state comes from the system's entropy
// source once, at start-up. The game reseeds it with the clock's second at every roll;
// that second is mixed into the running state and never replaces it, so the 36 pairs keep
// their fair chances and rolls within one second are independent of each other.
class StdRandomSource final : public RandomSource {
 public:
  StdRandomSource();
  // A fixed start-up state, so that a test can replay the same rolls.
  explicit StdRandomSource(std::uint64_t startSeed);

  void Reseed(unsigned seed) override;
  // The top 24 bits of one draw, scaled by 2^-24: every float k / 2^24 with 0 <= k < 2^24
  // equally likely, and never 1.
  float Next() override;

 private:
  std::mt19937 m_engine;
};

// The program's own services, built in one place for the game, the benchmark and the
// scripted game: the user's settings file, the local clock and a generator seeded from the
// system's entropy.
struct PlatformServices {
  IniScoreStore store;
  SystemClock clock;
  StdRandomSource random;

  // The bundle the game window takes; it points into this object, which must outlive it.
  GameServices Services() {
    GameServices services;
    services.random = &random;
    services.clock = &clock;
    services.store = &store;
    return services;
  }
};

}  // namespace quintaro
