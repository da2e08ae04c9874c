// SPDX-License-Identifier: MIT
// Fixed stand-ins for the clock and the dice generator, and the store in memory.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/services.h"
#include "tests/support/memory_store.h"

namespace quintaro::testing {

class FixedClock final : public Clock {
 public:
  LocalDateTime now{2024, 3, 7, 9, 5, 42};
  LocalDateTime Now() const override { return now; }
};

// Hands out queued values; when the queue runs dry it repeats the last one (0 at first).
// Records every call in order.
class QueuedRandom final : public RandomSource {
 public:
  std::deque<float> values;
  float last = 0.0f;
  std::vector<std::string> calls;  // "reseed 42", "next"

  void Reseed(unsigned seed) override { calls.push_back("reseed " + std::to_string(seed)); }
  float Next() override {
    calls.push_back("next");
    if (!values.empty()) {
      last = values.front();
      values.pop_front();
    }
    return last;
  }
  // Queues the two draws that give these faces.
  void QueueDice(int die1, int die2) {
    values.push_back((static_cast<float>(die1) - 0.5f) / 6.0f);
    values.push_back((static_cast<float>(die2) - 0.5f) / 6.0f);
  }
};

}  // namespace quintaro::testing
