// SPDX-License-Identifier: MIT
#include "dice.h"

#include <algorithm>
#include <cmath>

namespace quintaro {

namespace {

std::int16_t DrawDie(RandomSource& random) {
  float r = random.Next();
  // A source that broke its promise of 0 <= r < 1 must still never put a 13 on the board,
  // and a value that is not a number must not reach the conversion to an integer at all.
  if (!(r >= 0.0f)) r = 0.0f;
  if (r >= 1.0f) r = std::nextafter(1.0f, 0.0f);
  const auto face = static_cast<int>(std::floor(6.0f * r)) + 1;
  return static_cast<std::int16_t>(std::clamp(face, 1, 6));
}

}  // namespace

std::optional<DiceRoll> RollDice(GameState& state, RandomSource& random, const Clock& clock) {
  // A full board has no spot for a roll: the window never asks then, and a roll that slipped
  // through would leave the game waiting for a placement that cannot happen.
  if (state.roll != 0 || IsBoardFull(state.board)) return std::nullopt;
  const int second = std::clamp(clock.Now().second, 0, 59);
  random.Reseed(static_cast<unsigned>(second));
  DiceRoll dice;
  dice.die1 = DrawDie(random);
  dice.die2 = DrawDie(random);
  dice.roll = static_cast<std::int16_t>(dice.die1 + dice.die2);
  state.roll = dice.roll;
  return dice;
}

}  // namespace quintaro
