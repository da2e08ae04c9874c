// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

#include "engine/high_scores.h"

namespace quintaro::testing {

// The settings store in memory, counting what is written to it.
class MemoryStore final : public SettingsStore {
 public:
  std::map<std::string, std::string> values;  // "section/key"
  int writes = 0;

  // The first argument is ignored, so stores under different names share their values. A missing
  // key gives the default without storing it, and the result is never empty.
  std::optional<std::string> ReadValue(std::string_view, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override {
    const auto it = values.find(Address(section, key));
    return it == values.end() ? std::string(defaultValue) : it->second;
  }
  // Counts calls, not changes: writing the same value twice adds two to writes. It reports success
  // every time, so callers never meet a failed write here.
  bool WriteValue(std::string_view, std::string_view section, std::string_view key,
                  std::string_view value) override {
    ++writes;
    values[Address(section, key)] = std::string(value);
    return true;
  }

 private:
  static std::string Address(std::string_view section, std::string_view key) {
    return std::string(section) + "/" + std::string(key);
  }
};

}  // namespace quintaro::testing
