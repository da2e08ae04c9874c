// SPDX-License-Identifier: MIT
// The real clock, dice generator and settings store behind the engine's interfaces.
#pragma once

#include <random>

#include "engine/dice.h"
#include "platform/settings_store.h"

namespace quintaro {

// The local date and time, as the player's desktop shows it.
class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
};

// The value itself when 0 <= r < 1; the largest float below 1 for 1 and above; 0 for
// anything below 0 or not a number. A die is floor(6 r) + 1, so a value of exactly 1
// would make a 7.
float KeepBelowOne(float r);

// A standard generator reseeded at every roll. The standard float distributions may round
// up to exactly 1.0f (libstdc++ clamps in generate_canonical, other libraries and
// uniform_real_distribution need not), so every value passes through KeepBelowOne.
class StdRandomSource final : public RandomSource {
 public:
  void Reseed(unsigned seed) override;
  float Next() override;

 private:
  std::mt19937 m_engine;
};

}  // namespace quintaro
