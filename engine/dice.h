// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "game_state.h"

namespace quintaro {

struct DiceRoll {
  std::int16_t die1 = 0;  // 1 to 6, drawn first and shown first
  std::int16_t die2 = 0;  // 1 to 6
  std::int16_t roll = 0;  // die1 + die2
  bool operator==(const DiceRoll&) const = default;
};

// The generator as the game uses it; the platform supplies the real one.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Reseed(unsigned seed) = 0;
  virtual float Next() = 0;  // 0 <= r < 1
};

struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1 to 12
  int day = 1;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() const = 0;
};

// Reseeds the generator with the clock's second, draws die1 then die2 and makes their sum
// the pending roll. Refused (nothing returned, the generator untouched) while a roll is
// pending or the board is full.
std::optional<DiceRoll> RollDice(GameState& state, RandomSource& random, const Clock& clock);

}  // namespace quintaro
