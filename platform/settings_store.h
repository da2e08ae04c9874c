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
// The protocol is described at the top of settings_store.cpp.
class QSettingsStore final : public SettingsStore {
 public:
  QSettingsStore();                                 // the user's own file
  explicit QSettingsStore(const QString& fileName);  // a given file, for tests and tools
  // Makes one last try, waiting a moment at most, to save the scores that still wait.
  ~QSettingsStore() override;
  QSettingsStore(const QSettingsStore&) = delete;
  QSettingsStore& operator=(const QSettingsStore&) = delete;

  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override;
  // Within an update the value is kept for EndUpdate; false when the update can never be
  // saved. Outside an update it is one update of its own, and true when it was saved.
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void BeginRead() override;
  void EndRead() override;

  // Tries once to save the scores of this copy that wait, waiting at most `wait` for the
  // lock. True when none of them waits any more.
  bool SaveWaiting(std::chrono::milliseconds wait);

  QString FileName() const;  // empty when there is no place to keep the table
  // The inter-process lock that every copy of the game holds for an update.
  QString LockFileName() const;

 private:
  struct Private;
  std::unique_ptr<Private> m_d;
};

}  // namespace quintaro
