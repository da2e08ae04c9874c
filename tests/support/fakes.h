// SPDX-License-Identifier: MIT
// Fixed stand-ins for the clock, the dice generator and the settings store.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "engine/dice.h"
#include "engine/high_scores.h"

namespace quintaro::testing {

class FixedClock final : public Clock {
 public:
  LocalDateTime now{2024, 3, 7, 9, 5, 42};
  LocalDateTime Now() const override { return now; }
};

// Hands out queued values; when the queue runs dry it repeats the last one.
class QueuedRandom final : public RandomSource {
 public:
  std::deque<float> values;
  float last = 0.0f;
  int reseeds = 0;

  void Reseed(unsigned) override { ++reseeds; }
  float Next() override {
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

class MemoryStore final : public SettingsStore {
 public:
  std::map<std::string, std::string> values;  // "section/key"
  int updates = 0;
  bool failReads = false;
  bool failWrites = false;

  std::optional<std::string> ReadValue(std::string_view, std::string_view section,
                                       std::string_view key, std::string_view defaultValue) override {
    if (failReads) return std::nullopt;
    const auto it = values.find(Address(section, key));
    return it == values.end() ? std::string(defaultValue) : it->second;
  }
  bool WriteValue(std::string_view, std::string_view section, std::string_view key,
                  std::string_view value) override {
    if (failWrites) return false;
    values[Address(section, key)] = std::string(value);
    return true;
  }
  void BeginUpdate() override { ++updates; }

 private:
  static std::string Address(std::string_view section, std::string_view key) {
    return std::string(section) + "/" + std::string(key);
  }
};

}  // namespace quintaro::testing
