// SPDX-License-Identifier: MIT
#include "platform/score_changes.h"

#include <QStringList>
#include <algorithm>

namespace quintaro::store {

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The engine's own rules for the ten keys, read from and written to the text.
class TextStore final : public SettingsStore {
 public:
  explicit TextStore(IniText& text) : m_text(text) {}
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
  IniText& m_text;
};

}  // namespace

ScoreChange ChangeOf(const HighScoreTable& before, const HighScoreTable& after, bool readFirst) {
  // The entries the update added, in rank order: those of `after` that `before` lacks.
  std::vector<HighScoreEntry> left(before.entries.begin(), before.entries.end());
  ScoreChange change;
  HighScoreTable offered = before;
  std::size_t added = 0;
  for (const HighScoreEntry& entry : after.entries) {
    const auto same = std::find(left.begin(), left.end(), entry);
    if (same != left.end()) {
      left.erase(same);
    } else if (!(entry == HighScoreEntry{})) {
      change.table.entries[added++] = entry;
      OfferScore(offered, entry);
    }
  }
  if (!readFirst || !(offered == after)) return {true, after};
  return change;
}

HighScoreTable TableOf(const IniText& text) {
  TextStore store(const_cast<IniText&>(text));  // only read
  HighScoreTable table;
  LoadHighScores(table, store);
  return table;
}

void Apply(IniText& text, const std::vector<ScoreChange>& changes) {
  HighScoreTable table = TableOf(text);
  for (const ScoreChange& change : changes) {
    if (change.sets) table = change.table;
    for (const HighScoreEntry& entry : change.sets ? HighScoreTable{}.entries : change.table.entries)
      if (!(entry == HighScoreEntry{})) OfferScore(table, entry);
  }
  TextStore store(text);
  SaveHighScores(table, store);
  text.RemoveGroup(QStringLiteral("ScoreRecords"));
}

QString Describe(const std::vector<ScoreChange>& changes) {
  QStringList items;
  for (const ScoreChange& change : changes) {
    if (change.sets && change.table == HighScoreTable{}) {
      items << QStringLiteral("a Reset");
      continue;
    }
    if (change.sets) items << QStringLiteral("a table set whole");
    for (const HighScoreEntry& entry : change.table.entries)
      if (!change.sets && !(entry == HighScoreEntry{}))
        items << QStringLiteral("the score %1 of %2").arg(entry.score).arg(Q(entry.stamp));
  }
  return items.join(QStringLiteral(", "));
}

}  // namespace quintaro::store
