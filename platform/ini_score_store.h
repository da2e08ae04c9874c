// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <vector>

#include "engine/high_scores.h"
#include "platform/ini_text.h"
#include "platform/score_changes.h"

namespace quintaro {

// The high-score table in the INI file QTR.ini, group [HighScores], in $XDG_CONFIG_HOME, or
// ~/.config when that is unset or not an absolute path; only its ten keys are kept.
//
// An update that wrote (a round's end, a Reset) becomes a change that waits in memory, and is
// saved at once: under QTR.ini.lock, taken without waiting, the file is read again, every
// waiting change lands on it in the order made and the whole text replaces it. When the lock
// is busy or the save fails, the changes wait and are tried again: on a back-off timer, at
// the next update, and once more, for a second at most, when the store goes. In a place where
// the table cannot be kept (a read-only file, not a regular file...) the session's table lives
// in memory alone.
class IniScoreStore final : public SettingsStore {
 public:
  IniScoreStore();                                 // the user's own file
  explicit IniScoreStore(const QString& fileName);  // a given file, for tests and tools
  // Names on standard error what could not be saved.
  ~IniScoreStore() override;
  IniScoreStore(const IniScoreStore&) = delete;
  IniScoreStore& operator=(const IniScoreStore&) = delete;

  // Outside an update each call is an update of its own.
  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override;
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  // One try at saving what waits; true when nothing waits any more.
  bool SaveNow();
  bool InMemory() const { return m_memory; }
  QString LockFileName() const;

 private:
  void KeepInMemory(const QString& why);
  void Failed(const QString& why);

  QString m_fileName;
  IniText m_text = IniText::Parse({});  // as last read or saved; the session's own in memory
  bool m_readable = false;
  bool m_memory = false;
  std::vector<store::ScoreChange> m_waiting;
  QString m_why;  // why the last save failed
  QTimer m_retry;
  std::chrono::milliseconds m_delay;

  // The update in progress.
  int m_depth = 0;
  IniText m_view = IniText::Parse({});
  bool m_viewReadable = false, m_readFirst = false, m_wrote = false;
  HighScoreTable m_before;
};

}  // namespace quintaro
