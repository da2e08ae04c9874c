// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <memory>

#include "engine/high_scores.h"

namespace quintaro {

// The high-score table in the per-user INI file QTR.ini, group [HighScores], in the user's
// configuration directory (~/.config, or $XDG_CONFIG_HOME when that is set). The file is
// read and written through QSettings; this store only ever holds the one application QTR,
// and reads or writes addressed to any other fail.
//
// Nothing here ever reaches the player: a read that fails gives nothing (the table keeps
// what it held), a write that fails is dropped, and waiting for another copy of the game
// is bounded.
//
// Decisions on files this program would never write:
// - A file QSettings cannot fully parse (random bytes, lines without "=", a section header
//   left open; QSettings reports FormatError) still gives every key it could read, and the
//   next save writes a clean file carrying those keys. The player gets back whatever of
//   the table survived and a table that works again, rather than a table that stays empty
//   for good because the file is never replaced.
// - A file that exists but cannot be read at all (no permission, a directory in its place)
//   fails every read and is never saved over: what cannot be read may still be a good
//   table.
// - A value QSettings reads as a list ("1, 2", from an unquoted comma) is taken as its
//   items joined by ", ", which gives back the text as it stands in the file; a value of
//   another type (@Rect(...) and the like) reads as empty text.
class QSettingsStore final : public SettingsStore {
 public:
  QSettingsStore();                                 // the user's own file
  explicit QSettingsStore(const QString& fileName);  // a given file, for tests and tools
  ~QSettingsStore() override;
  QSettingsStore(const QSettingsStore&) = delete;
  QSettingsStore& operator=(const QSettingsStore&) = delete;

  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override;
  // Within an update the value is kept for EndUpdate, which saves all of them at once;
  // false when the update cannot save at all. Outside an update it is one update of its own.
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void BeginRead() override;
  void EndRead() override;

  QString FileName() const;
  // The inter-process lock that every copy of the game takes for an update.
  QString LockFileName() const;

 private:
  struct Private;
  std::unique_ptr<Private> m_d;
};

}  // namespace quintaro
