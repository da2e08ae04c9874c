// SPDX-License-Identifier: MIT
// Tables, files and sessions shared by the platform tests and their helper program.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "engine/high_scores.h"
#include "platform/ini_score_store.h"
#include "tests/engine/table_printing.h"
#include "tests/support/fakes.h"

namespace quintaro::testing {

// A store that can neither read nor keep anything: recording through it works on the table
// in memory alone, which gives the table that a save of the record should leave.
class NowhereStore final : public SettingsStore {
 public:
  std::optional<std::string> ReadValue(std::string_view, std::string_view, std::string_view,
                                       std::string_view) override {
    return std::nullopt;
  }
  bool WriteValue(std::string_view, std::string_view, std::string_view, std::string_view) override {
    return false;
  }
};

inline HighScoreTable AfterRecording(HighScoreTable table, std::int16_t total) {
  NowhereStore nowhere;
  RecordRoundScore(table, nowhere, FixedClock{}, total);
  return table;
}

inline HighScoreTable LoadThrough(const QString& fileName) {
  IniScoreStore store(fileName);
  HighScoreTable table;
  LoadHighScores(table, store);
  return table;
}

// The table set outright, as a Reset sets the empty one.
inline void SaveThrough(const QString& fileName, const HighScoreTable& table) {
  IniScoreStore store(fileName);
  const StoreUpdate update(store);
  SaveHighScores(table, store);
}

// The table a saving loop writes as its generation g: five ranked scores and stamps that
// name the generation, padded to make each save a few kilobytes long.
inline HighScoreTable GenerationTable(long g, std::size_t padding) {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
    HighScoreEntry& entry = table.entries[rank - 1];
    entry.score = static_cast<std::int16_t>((g % 6000) * 5 + (kHighScoreRanks - rank));
    entry.stamp = "g" + std::to_string(g) + "/" + std::to_string(rank) + " " +
                  std::string(padding, static_cast<char>('a' + (g + rank) % 26));
  }
  return table;
}

// The generation a table was saved as, when it is exactly one of the saving loop's tables.
inline std::optional<long> GenerationOf(const HighScoreTable& table, std::size_t padding) {
  const std::string& stamp = table.Rank(1).stamp;
  if (stamp.size() < 2 || stamp[0] != 'g') return std::nullopt;
  const long g = std::strtol(stamp.c_str() + 1, nullptr, 10);
  if (g < 0 || !(GenerationTable(g, padding) == table)) return std::nullopt;
  return g;
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The table that a file of these bytes holds.
inline HighScoreTable TableOfBytes(const QByteArray& bytes) {
  QTemporaryDir alone;
  const QString copy = alone.filePath(QStringLiteral("QTR.ini"));
  return WriteFileBytes(copy, bytes) ? LoadThrough(copy) : HighScoreTable{};
}

// Every name in a folder, hidden ones too.
inline QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name);
}

}  // namespace quintaro::testing
