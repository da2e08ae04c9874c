// SPDX-License-Identifier: MIT
// Waiting records: what one update of the table did, kept until a copy of the game takes it
// into the table's file, and applied there exactly once, in the order the records were made.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/high_scores.h"
#include "platform/ini_text.h"

namespace quintaro::store {

struct ScoreRecord {
  QString id;  // the time it was made in nanoseconds (16 hex digits), '-', a random part
  // A Reset, or a table saved whole: the table becomes `table`, and every entry made before
  // the record is gone for good. Otherwise the record adds the entries of `table` that are
  // not empty.
  bool sets = false;
  HighScoreTable table;
};

// A new id, later than every id this process made before and than `after` (an id).
QString NewRecordId(const QString& after = QString());

// What an update did: from `before` to `after`, where `readFirst` tells whether it read the
// table before it wrote (a round's score) or wrote it outright (a Reset, a table saved whole).
// Its id comes after every id the table `seen` knows of, so that a record made after a Reset
// was taken in is never taken for one made before it, whatever the clock did meanwhile.
std::optional<ScoreRecord> RecordOf(const HighScoreTable& before, const HighScoreTable& after,
                                    bool readFirst, const IniText& seen);

// A waiting record's file has the form of the table's own, so that an older copy of the game
// takes a score in too: [HighScores] with the entries, and "Sets=true" in [ScoreRecord].
QByteArray EncodeRecord(const ScoreRecord& record);
std::optional<ScoreRecord> DecodeRecord(const QString& id, const QByteArray& bytes);

// The table's ten keys.
HighScoreTable TableOf(const IniText& text);
void PutTable(IniText& text, const HighScoreTable& table);

// Applies to the table in `text`, in the order they were made, the records it has not taken
// in yet, and notes in its group [ScoreRecords] that it has: the ids taken in ("Taken", of
// which those whose file is no longer in `present` are forgotten), the id of the last Reset
// ("Set"), before which any record is ignored, and the record each entry came from
// ("Entries"), so that a Reset taken in late keeps the entries made after it. True when the
// text changed.
bool TakeIn(IniText& text, std::vector<ScoreRecord> records, const QSet<QString>& present);

// The ids `text` has taken in.
QSet<QString> TakenIds(const IniText& text);

}  // namespace quintaro::store
