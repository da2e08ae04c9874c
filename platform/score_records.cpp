// SPDX-License-Identifier: MIT
#include "platform/score_records.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

namespace quintaro::store {

namespace {

const QString kTable = QStringLiteral("HighScores");
const QString kRecord = QStringLiteral("ScoreRecord");
const QString kLedger = QStringLiteral("ScoreRecords");

// The engine's own table rules, read from and written to the text.
class TextStore final : public SettingsStore {
 public:
  explicit TextStore(const IniText& text) : m_text(const_cast<IniText&>(text)) {}
  std::optional<std::string> ReadValue(std::string_view, std::string_view section,
                                       std::string_view key, std::string_view fallback) override {
    const auto value = m_text.Value(Q(section), Q(key));
    return value ? value->toStdString() : std::string(fallback);
  }
  bool WriteValue(std::string_view, std::string_view section, std::string_view key,
                  std::string_view value) override {
    m_text.SetValue(Q(section), Q(key), Q(value));
    return true;
  }

 private:
  static QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
  IniText& m_text;
};

QStringList Taken(const IniText& text) {
  return text.Value(kLedger, QStringLiteral("Taken")).value_or(QString()).split(u' ', Qt::SkipEmptyParts);
}

// An entry of the table with the id of the record it came from (empty when not known).
struct Sourced {
  HighScoreEntry entry;
  QString from;
};
using Sources = std::array<QString, kHighScoreRanks>;

// The record each entry of `table` came from, matched by value from `known`.
Sources SourcesOf(const HighScoreTable& table, std::vector<Sourced> known) {
  Sources from;
  for (int i = 0; i < kHighScoreRanks; ++i) {
    const auto it = std::find_if(known.begin(), known.end(),
                                 [&](const Sourced& s) { return s.entry == table.entries[i]; });
    if (it == known.end()) continue;
    from[i] = it->from;
    known.erase(it);
  }
  return from;
}

// "Entries" holds "<id>:<score>" for each rank; one whose score is not the table's (a copy
// of the game that keeps no such list changed the table) is not known.
Sources ReadSources(const IniText& text, const HighScoreTable& table) {
  const QStringList items =
      text.Value(kLedger, QStringLiteral("Entries")).value_or(QString()).split(u' ', Qt::SkipEmptyParts);
  Sources from;
  for (int i = 0; i < kHighScoreRanks && i < items.size(); ++i) {
    const QString id = items[i].section(u':', 0, 0);
    if (id != QStringLiteral("-") && items[i].section(u':', 1) == QString::number(table.entries[i].score))
      from[i] = id;
  }
  return from;
}

QString WriteSources(const HighScoreTable& table, const Sources& from) {
  QStringList items;
  for (int i = 0; i < kHighScoreRanks; ++i)
    items << (from[i].isEmpty() ? QStringLiteral("-") : from[i]) + u':' + QString::number(table.entries[i].score);
  return items.join(u' ');
}

// The offer of every entry of `record` that is not empty; `from` follows.
void Offer(HighScoreTable& table, Sources& from, const HighScoreTable& record, const QString& id) {
  std::vector<Sourced> known;
  for (int i = 0; i < kHighScoreRanks; ++i) known.push_back({table.entries[i], from[i]});
  for (const HighScoreEntry& entry : record.entries)
    if (!(entry == HighScoreEntry{})) {
      OfferScore(table, entry);
      known.push_back({entry, id});
    }
  from = SourcesOf(table, std::move(known));
}

}  // namespace

QString NewRecordId(const QString& after) {
  static std::atomic<qint64> last{0};
  // (Far from the largest id, so that a forged one cannot make the next ones overflow.)
  const qint64 floor = std::min(after.left(16).toLongLong(nullptr, 16), qint64{1} << 62);
  const qint64 now = std::max<qint64>(floor, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch()).count());
  qint64 seen = last.load(), id;
  do id = std::max(now + (now == floor ? 1 : 0), seen + 1);
  while (!last.compare_exchange_weak(seen, id));
  return QStringLiteral("%1-%2").arg(id, 16, 16, QChar(u'0'))
      .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
}

std::optional<ScoreRecord> RecordOf(const HighScoreTable& before, const HighScoreTable& after,
                                    bool readFirst, const IniText& seen) {
  if (readFirst && before == after) return std::nullopt;
  // The entries the update added, in rank order: those of `after` that `before` lacks.
  std::vector<HighScoreEntry> left(before.entries.begin(), before.entries.end());
  ScoreRecord record;
  HighScoreTable offered = before;
  std::size_t added = 0;
  for (const HighScoreEntry& entry : after.entries) {
    const auto same = std::find(left.begin(), left.end(), entry);
    if (same != left.end()) {
      left.erase(same);
    } else if (!(entry == HighScoreEntry{})) {
      record.table.entries[added++] = entry;
      OfferScore(offered, entry);
    }
  }
  if (!readFirst || !(offered == after)) record = {QString(), true, after};
  QString latest = seen.Value(kLedger, QStringLiteral("Set")).value_or(QString());
  for (const QString& id : Taken(seen)) latest = std::max(latest, id);
  record.id = NewRecordId(latest);
  return record;
}

HighScoreTable TableOf(const IniText& text) {
  TextStore store(text);
  HighScoreTable table;
  LoadHighScores(table, store);
  return table;
}

void PutTable(IniText& text, const HighScoreTable& table) {
  TextStore store(text);
  SaveHighScores(table, store);
}

QByteArray EncodeRecord(const ScoreRecord& record) {
  IniText text = IniText::Parse({});
  PutTable(text, record.table);
  if (record.sets) text.SetValue(kRecord, QStringLiteral("Sets"), QStringLiteral("true"));
  return text.Serialize();
}

std::optional<ScoreRecord> DecodeRecord(const QString& id, const QByteArray& bytes) {
  // The id goes into a list of them and orders the records: hex digits and dashes only.
  if (id.isEmpty() || id.size() > 64 ||
      !std::all_of(id.begin(), id.end(), [](QChar c) {
        return c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
      }))
    return std::nullopt;
  const IniText text = IniText::Parse(bytes);
  return ScoreRecord{id, text.Value(kRecord, QStringLiteral("Sets")) == QStringLiteral("true"),
                     TableOf(text)};
}

QSet<QString> TakenIds(const IniText& text) {
  const QStringList taken = Taken(text);
  return {taken.begin(), taken.end()};
}

bool TakeIn(IniText& text, std::vector<ScoreRecord> records, const QSet<QString>& present) {
  std::sort(records.begin(), records.end(),
            [](const ScoreRecord& a, const ScoreRecord& b) { return a.id < b.id; });
  QStringList taken = Taken(text), fresh;
  const QSet<QString> was(taken.begin(), taken.end());
  QSet<QString> seen;
  QString set = text.Value(kLedger, QStringLiteral("Set")).value_or(QString());
  const HighScoreTable before = TableOf(text);
  HighScoreTable table = before;
  Sources from = ReadSources(text, before);
  for (const ScoreRecord& record : records) {
    if (was.contains(record.id) || seen.contains(record.id)) continue;
    seen.insert(record.id);
    fresh << record.id;
    if (record.id < set) continue;  // made before the last Reset taken in
    if (record.sets) {
      // The table it sets, and the entries made after it that were taken in before it (its
      // file came late): those stay.
      const HighScoreTable held = table;
      const Sources heldFrom = from;
      table = record.table;
      for (int i = 0; i < kHighScoreRanks; ++i)
        from[i] = table.entries[i] == HighScoreEntry{} ? QString() : record.id;
      for (int i = 0; i < kHighScoreRanks; ++i)
        if (heldFrom[i] > record.id) {
          HighScoreTable one;
          one.entries[0] = held.entries[i];
          Offer(table, from, one, heldFrom[i]);
        }
      set = record.id;
    } else {
      Offer(table, from, record.table, record.id);
    }
  }
  if (fresh.isEmpty()) return false;
  if (!(table == before)) PutTable(text, table);
  text.SetValue(kLedger, QStringLiteral("Entries"), WriteSources(table, from));
  taken.removeIf([&](const QString& id) { return !present.contains(id); });
  text.SetValue(kLedger, QStringLiteral("Taken"), (taken + fresh).join(u' '));
  if (!set.isEmpty()) text.SetValue(kLedger, QStringLiteral("Set"), set);
  return true;
}

}  // namespace quintaro::store
