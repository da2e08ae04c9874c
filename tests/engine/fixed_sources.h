// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/dice.h"
#include "tests/support/fakes.h"

namespace quintaro::testing {

// Hands out the values queued, and records every call in order.
class ScriptedRandom final : public RandomSource {
 public:
  std::deque<float> values;
  std::vector<std::string> calls;  // "reseed 42", "next"

  void Reseed(unsigned seed) override { calls.push_back("reseed " + std::to_string(seed)); }
  float Next() override {
    calls.push_back("next");
    if (values.empty()) return 0.0f;
    const float r = values.front();
    values.pop_front();
    return r;
  }
};

}  // namespace quintaro::testing
