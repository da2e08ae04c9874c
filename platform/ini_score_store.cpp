// SPDX-License-Identifier: MIT
#include "platform/ini_score_store.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "platform/table_file.h"

namespace quintaro {

using namespace store;

namespace {

constexpr std::chrono::milliseconds kFirstRetry(50);
constexpr std::chrono::milliseconds kLongestRetry = std::chrono::minutes(1);
constexpr std::chrono::milliseconds kExitTries(1000);

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

IniScoreStore::IniScoreStore() : IniScoreStore(UserFileName()) {}

IniScoreStore::IniScoreStore(const QString& fileName) : m_fileName(fileName), m_delay(kFirstRetry) {
  m_retry.setSingleShot(true);
  QObject::connect(&m_retry, &QTimer::timeout, [this] {
    if (m_depth == 0) SaveNow();
  });
}

IniScoreStore::~IniScoreStore() {
  while (m_depth > 0) EndUpdate();
  // A round that did not enter only writes the table again: nothing a player would miss.
  std::erase_if(m_waiting, [](const ScoreChange& c) { return !c.sets && c.table == HighScoreTable{}; });
  QElapsedTimer clock;
  clock.start();
  while (!SaveNow() && clock.elapsed() < kExitTries.count()) QThread::msleep(20);
  if (!m_waiting.empty())
    std::fprintf(stderr, "quintaro: high scores not saved: %s (%s)\n", qPrintable(Describe(m_waiting)),
                 qPrintable(m_why));
}

void IniScoreStore::KeepInMemory(const QString& why) {
  m_readable = m_readable || !m_waiting.empty();
  if (!m_waiting.empty()) Apply(m_text, std::exchange(m_waiting, {}));
  m_memory = true;
  m_retry.stop();
  std::fprintf(stderr, "quintaro: high scores are kept for this session only: %s\n", qPrintable(why));
}

void IniScoreStore::Failed(const QString& why) {
  m_why = why;
  m_retry.start(m_delay);
  m_delay = std::min(m_delay * 2, kLongestRetry);
}

bool IniScoreStore::SaveNow() {
  if (m_waiting.empty() || m_memory) return true;
  const TablePlace place = FindPlace(m_fileName, true);
  if (!place.why.isEmpty()) {
    KeepInMemory(place.why);
    return true;
  }
  QString why;
  const FileLock lock = LockTable(place.file, &why);
  const TableRead read = lock.fd >= 0 ? ReadTable(place.file) : TableRead{false, {}, {}, why};
  if (!read.ok) {
    Failed(read.why);
    return false;
  }
  IniText text = IniText::Parse(read.bytes);
  Apply(text, m_waiting);
  const QByteArray bytes = text.Serialize();
  if (bytes.size() > kMaxFileBytes) {  // this game could not read it back
    m_text = IniText::Parse(read.bytes);
    KeepInMemory(place.file + QStringLiteral(" would grow past 1 MiB"));
    return true;
  }
  if (why = WriteTable(place.file, bytes, read); !why.isEmpty()) {
    Failed(why);
    return false;
  }
  m_text = std::move(text);
  m_readable = true;
  m_waiting.clear();
  m_retry.stop();
  m_delay = kFirstRetry;
  return true;
}

void IniScoreStore::BeginUpdate() {
  if (m_depth++ > 0) return;
  SaveNow();  // what waits is tried again whenever the table is read
  if (!m_memory) {
    const TableRead read = ReadTable(FindPlace(m_fileName, false).file);
    if (read.ok) m_text = IniText::Parse(read.bytes);
    m_readable = m_readable || read.ok;
  }
  m_view = m_text;
  m_viewReadable = m_readable || !m_waiting.empty();
  if (!m_waiting.empty()) Apply(m_view, m_waiting);
  m_before = m_viewReadable ? TableOf(m_view) : HighScoreTable{};
  m_readFirst = m_wrote = false;
}

void IniScoreStore::EndUpdate() {
  if (m_depth == 0 || --m_depth > 0 || !m_wrote) return;
  m_waiting.push_back(ChangeOf(m_before, TableOf(m_view), m_readFirst));
  if (m_memory) {
    Apply(m_text, std::exchange(m_waiting, {}));
    m_readable = true;
    return;
  }
  SaveNow();
}

std::optional<std::string> IniScoreStore::ReadValue(std::string_view application,
                                                    std::string_view section, std::string_view key,
                                                    std::string_view defaultValue) {
  if (application != kStoreApplication || section != kStoreSection) return std::nullopt;
  const StoreUpdate update(*this);
  if (!m_wrote) m_readFirst = true;
  if (!m_viewReadable) return std::nullopt;
  const auto value = m_view.Value(Q(section), Q(key));
  return value ? value->toStdString() : std::string(defaultValue);
}

bool IniScoreStore::WriteValue(std::string_view application, std::string_view section,
                               std::string_view key, std::string_view value) {
  if (application != kStoreApplication || section != kStoreSection) return false;
  const StoreUpdate update(*this);
  m_view.SetValue(Q(section), Q(key), Q(value));
  m_wrote = true;
  return true;
}

}  // namespace quintaro
