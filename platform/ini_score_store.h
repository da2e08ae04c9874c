// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <vector>

#include "platform/ini_text.h"
#include "platform/score_changes.h"

namespace quintaro {

// The high-score table in QTR.ini, group [HighScores] (docs/store.md). What an update wrote
// waits in memory until a save lands it on the table as the file then holds it, and is tried
// again while that fails; where the table cannot be kept, the session's table lives in memory.
class IniScoreStore final : public SettingsStore {
 public:
  IniScoreStore();                                  // the user's own file
  explicit IniScoreStore(const QString& fileName);  // a given file, for tests and tools
  ~IniScoreStore() override;                        // names on stderr what could not be saved

  // Outside an update, each call is an update of its own.
  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key, std::string_view defaultValue) override;
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  // One try at saving what waits; true when nothing waits any more.
  bool SaveNow();

 private:
  bool KeepInMemory(const QString& why);  // true: nothing waits any more
  bool Failed(const QString& why);        // false, and the retry timer set

  QString m_fileName;
  IniText m_text = IniText::Parse({});  // as last read or saved; the session's own in memory
  bool m_readable = false, m_memory = false;
  std::vector<store::ScoreChange> m_waiting;
  QString m_why;  // why the last save failed
  QTimer m_retry;
  std::chrono::milliseconds m_delay;

  // The update in progress.
  int m_depth = 0;
  IniText m_view = IniText::Parse({});
  bool m_readFirst = false, m_wrote = false;
  HighScoreTable m_before;
};

}  // namespace quintaro
