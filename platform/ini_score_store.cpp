// SPDX-License-Identifier: MIT
#include "platform/ini_score_store.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "platform/table_file.h"

namespace quintaro {

using namespace store;

namespace {

// Stores the score table in an INI file and holds on to changes until a write succeeds. An update
// works on m_view, the last known text with the waiting changes applied. When the outermost update
// ends after a write, the tables before and after become one change in m_waiting, and SaveNow
// replays what waits on a fresh read of the file. A failed try leaves the changes for the timer,
// the next update or the destructor; a place that cannot hold the table switches the session to
// memory.
constexpr std::chrono::milliseconds kFirstRetry(50);
constexpr std::chrono::milliseconds kLongestRetry = std::chrono::minutes(1);
constexpr std::chrono::milliseconds kExitTries(1000);

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

IniScoreStore::IniScoreStore() : IniScoreStore(UserFileName()) {}

IniScoreStore::IniScoreStore(const QString& fileName) : m_fileName(fileName), m_delay(kFirstRetry) {
  m_retry.setSingleShot(true);
  QObject::connect(&m_retry, &QTimer::timeout, [this] { SaveNow(); });
}

// Updates still open are ended first, so that their writes are among what the tries below save.
IniScoreStore::~IniScoreStore() {
  while (m_depth > 0) EndUpdate();
  // A round that did not enter only writes the table again: nothing a player would miss.
  std::erase_if(m_waiting, [](const ScoreChange& c) { return !c.sets && c.offered.empty(); });
  const QDeadlineTimer deadline(kExitTries);
  while (!SaveNow() && !deadline.hasExpired()) QThread::msleep(20);
  if (!m_waiting.empty())
    std::fprintf(stderr, "quintaro: high scores not saved: %s (%s)\n", qPrintable(Describe(m_waiting)),
                 qPrintable(m_why));
}

bool IniScoreStore::KeepInMemory(const QString& why) {
  std::fprintf(stderr, "quintaro: high scores are kept for this session only: %s\n", qPrintable(why));
  m_memory = true;
  // With m_memory set, SaveNow applies the waiting changes to m_text and returns before it looks
  // for the file, so the two do not call each other again.
  return SaveNow();
}

bool IniScoreStore::Failed(const QString& why) {
  m_why = why;
  m_retry.start(m_delay);
  // Successive waits are 50, 100, 200 ms and so on up to 51.2 s, then one minute; a successful
  // save goes back to 50 ms.
  m_delay = std::min(m_delay * 2, kLongestRetry);
  return false;
}

bool IniScoreStore::SaveNow() {
  if (m_memory && !m_waiting.empty()) Apply(m_text, std::exchange(m_waiting, {}));
  if (m_waiting.empty()) return true;
  QString why;
  const QString file = FindPlace(m_fileName, &why);
  if (!why.isEmpty()) return KeepInMemory(why);
  const FileLock lock = LockTable(file, &why);
  const TableRead read = why.isEmpty() ? ReadTable(file) : TableRead{false, {}, {}, why};
  if (!read.ok) return Failed(read.why);
  m_text = IniText::Parse(read.bytes);
  // Works on a copy: if the write fails, m_text must not hold the waiting changes, since
  // BeginUpdate applies them on top of it.
  IniText text = m_text;
  Apply(text, m_waiting);
  const QByteArray bytes = text.Serialize();
  if (bytes.size() > kMaxFileBytes)  // this game could not read it back
    return KeepInMemory(file + QStringLiteral(" would grow past 1 MiB"));
  if (why = WriteTable(file, bytes, read); !why.isEmpty()) return Failed(why);
  m_text = std::move(text);
  m_waiting.clear();
  m_delay = kFirstRetry;
  return true;
}

void IniScoreStore::BeginUpdate() {
  if (m_depth++ > 0) return;
  SaveNow();  // what waits is tried again whenever the table is read
  const TableRead read = m_memory ? TableRead{} : ReadTable(FindPlace(m_fileName));
  if (read.ok) m_text = IniText::Parse(read.bytes);
  m_readable = m_readable || read.ok;
  m_view = m_text;
  if (!m_waiting.empty()) Apply(m_view, m_waiting);
  m_before = TableOf(m_view);  // the empty table while nothing could be read
  m_readFirst = m_wrote = false;
}

void IniScoreStore::EndUpdate() {
  if (m_depth == 0 || --m_depth > 0 || !m_wrote) return;
  m_waiting.push_back(ChangeOf(m_before, TableOf(m_view), m_readFirst));
  m_readable = true;  // from now on the session has a table, saved or not
  SaveNow();
}

std::optional<std::string> IniScoreStore::ReadValue(std::string_view application,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view defaultValue) {
  if (application != kStoreApplication || section != kStoreSection) return std::nullopt;
  const StoreUpdate update(*this);
  // Only a read before the first write counts, and it counts even when the table is unreadable, so
  // a round recorded then is still kept as an offer.
  if (!m_wrote) m_readFirst = true;
  if (!m_readable) return std::nullopt;
  const auto value = m_view.Value(Q(section), Q(key));
  return value ? value->toStdString() : std::string(defaultValue);
}

bool IniScoreStore::WriteValue(std::string_view application, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (application != kStoreApplication || section != kStoreSection) return false;
  const StoreUpdate update(*this);
  m_view.SetValue(Q(section), Q(key), Q(value));
  m_wrote = true;
  // So far the value is only in the view; SaveNow takes it to the file after the outermost update
  // ends.
  return true;
}

}  // namespace quintaro
