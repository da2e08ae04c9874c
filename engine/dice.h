// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "game_state.h"
#include "services.h"

namespace quintaro {

struct DiceRoll {
  std::int16_t die1 = 0;  // 1 to 6, drawn first and shown first
  std::int16_t die2 = 0;  // 1 to 6
  std::int16_t roll = 0;  // die1 + die2
  bool operator==(const DiceRoll&) const = default;
};

// Reseeds the generator with the clock's second, draws die1 then die2 and makes their sum
// the pending roll. Refused (nothing returned, the generator untouched) while a roll is
// pending or the board is full.
std::optional<DiceRoll> RollDice(GameState& state, RandomSource& random, const Clock& clock);

}  // namespace quintaro
