// SPDX-License-Identifier: MIT
// The settings store in memory, with reads and writes that can be made to fail, a record
// of every write, and a check that updates are balanced. Shared by the tests and the fuzz
// target.
#pragma once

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
  int depth = 0;        // updates open now
  int updates = 0;      // updates begun, outermost only
  int readDepth = 0;    // consistent reads open now
  bool touchedOutsideUpdate = false;
  bool readOutsideScope = false;  // a read outside both an update and a consistent read

  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override {
    const std::string address = Address(section, key);
    reads.push_back(address);
    Touch();
    if (depth == 0 && readDepth == 0) readOutsideScope = true;
    if (application != kStoreApplication || Fails(failingReads, address)) return std::nullopt;
    const auto it = values.find(address);
    return it == values.end() ? std::string(defaultValue) : it->second;
  }

  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override {
    const std::string address = Address(section, key);
    writes.emplace_back(address, std::string(value));
    Touch();
    if (application != kStoreApplication || Fails(failingWrites, address)) return false;
    values[address] = std::string(value);
    return true;
  }

  void BeginUpdate() override {
    if (depth++ == 0) ++updates;
  }
  void EndUpdate() override { --depth; }
  void BeginRead() override { ++readDepth; }
  void EndRead() override { --readDepth; }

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
    if (depth == 0) touchedOutsideUpdate = true;
  }
};

}  // namespace quintaro::testing
