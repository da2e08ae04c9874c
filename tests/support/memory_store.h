// SPDX-License-Identifier: MIT
// The settings store in memory, with reads and writes that can be made to fail, a record
// of every write, and another copy of the game that can save whenever this one is not in an
// update. Shared by the tests and the fuzz target.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/high_scores.h"

namespace quintaro::testing {

class MemoryStore final : public SettingsStore {
 public:
  std::map<std::string, std::string> values;  // "section/key"
  std::set<std::string> failingReads;          // "section/key"; "*" fails them all
  std::set<std::string> failingWrites;
  std::vector<std::pair<std::string, std::string>> writes;  // every write tried, in order
  std::vector<std::string> reads;                           // every read tried, in order
  int depth = 0;    // updates open now
  int updates = 0;  // updates that wrote, outermost only: the saves a file store makes
  bool touchedOutsideUpdate = false;
  // Another copy of the game saving: run as an update begins and before each read or write
  // outside one, never in the middle of an update.
  std::function<void(MemoryStore&)> otherCopySaves;

  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override {
    const std::string address = Address(section, key);
    reads.push_back(address);
    Touch();
    if (application != kStoreApplication || Fails(failingReads, address)) return std::nullopt;
    const auto it = values.find(address);
    return it == values.end() ? std::string(defaultValue) : it->second;
  }

  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override {
    const std::string address = Address(section, key);
    writes.emplace_back(address, std::string(value));
    Touch();
    wrote = true;
    if (application != kStoreApplication || Fails(failingWrites, address)) return false;
    values[address] = std::string(value);
    return true;
  }

  void BeginUpdate() override {
    if (depth++ > 0) return;
    wrote = false;
    OtherCopySaves();
  }
  void EndUpdate() override {
    if (--depth == 0 && wrote) ++updates;
  }

  // The ten keys of a table, as the game stores it.
  void Put(int rank, std::string score, std::string stamp) {
    values["HighScores/Score" + std::to_string(rank)] = std::move(score);
    values["HighScores/User" + std::to_string(rank)] = std::move(stamp);
  }

 private:
  static std::string Address(std::string_view section, std::string_view key) {
    return std::string(section) + "/" + std::string(key);
  }
  static bool Fails(const std::set<std::string>& failing, const std::string& address) {
    return failing.count("*") != 0 || failing.count(address) != 0;
  }
  void Touch() {
    if (depth > 0) return;
    touchedOutsideUpdate = true;
    OtherCopySaves();
  }
  void OtherCopySaves() {
    if (auto saves = std::exchange(otherCopySaves, nullptr)) {  // its own reads and writes
      saves(*this);
      otherCopySaves = std::move(saves);
    }
  }
  bool wrote = false;
};

}  // namespace quintaro::testing
