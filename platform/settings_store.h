// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "engine/high_scores.h"

namespace quintaro {

// The high-score table in the per-user INI file QTR.ini, group [HighScores], in
// $XDG_CONFIG_HOME, or ~/.config when that is unset or not an absolute path. This store
// only ever holds the one application QTR; reads or writes addressed to any other fail.
//
// No call waits on another copy of the game: reads answer at once from the table as last
// read with every waiting record applied, and an update's effect (the scores it added, or a
// Reset) becomes a waiting record that the store's own thread takes into the file.
class QSettingsStore final : public SettingsStore {
 public:
  QSettingsStore();                                 // the user's own file
  explicit QSettingsStore(const QString& fileName);  // a given file, for tests and tools
  // Waits a second at most for this copy's records to be taken in; what is not stays in its
  // waiting file for the next copy.
  ~QSettingsStore() override;
  QSettingsStore(const QSettingsStore&) = delete;
  QSettingsStore& operator=(const QSettingsStore&) = delete;

  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override;
  // Within an update the value is kept for EndUpdate. Outside an update it is one update of
  // its own, and true when it is kept (saved, or waiting to be).
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void BeginRead() override;
  void EndRead() override;

  // Has the store's thread try at once to take in every waiting record it sees, and waits
  // at most `wait` for that. True when none of them waits any more.
  bool SaveWaiting(std::chrono::milliseconds wait);

  QString FileName() const;  // empty when there is no place to keep the table
  // The inter-process lock that a copy of the game holds while it merges into the table.
  QString LockFileName() const;

 private:
  struct Private;
  std::unique_ptr<Private> m_d;
};

}  // namespace quintaro
