// SPDX-License-Identifier: MIT
// The key-value layer the rules ask for, over the table's file and its waiting records.
//
// The window's thread never waits: a read answers from the last snapshot the store's thread
// published (the table as last read, every waiting record applied), or from the table as it
// is now when another copy has changed it since (one bounded read of a regular file), with
// this copy's own newer records applied on top; an update's effect becomes a waiting record,
// written beside the table (one small file, renamed into place) before EndUpdate returns. The store's thread
// takes the lock without waiting, reads the table and a bounded number of waiting records,
// takes in those the table has not, writes the table whole when that changed anything and
// removes the waiting files it took in; it does nothing while nothing changed.

#include "platform/settings_store.h"

#include <QFileInfo>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/score_records.h"
#include "platform/store_files.h"

namespace quintaro {

using namespace store;

namespace {

constexpr auto kExitWait = std::chrono::milliseconds(1000);
// A save that keeps failing (a full disk, a lock another copy keeps) is tried again less and
// less often, so that an idle game all but never wakes; a new record, a read of the table
// and the exit try again at once.
constexpr std::chrono::milliseconds kLongestRetry = std::chrono::minutes(10);
constexpr std::optional<std::chrono::milliseconds> kIdle;  // until something is asked of it
constexpr auto kFirstRetry = std::chrono::milliseconds(50);
constexpr int kRecordsPerPass = 256;
constexpr qint64 kBytesPerPass = 8 << 20;

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

struct QSettingsStore::Private {
  QString fileName;

  // The window's thread only: the update or read in progress.
  int depth = 0, readDepth = 0;
  std::optional<IniText> view;
  bool readable = false, readFirst = false, dirty = false, lastKept = false;
  HighScoreTable before;

  // Shared, under `mutex`.
  struct Snapshot {
    IniText text = IniText::Parse({});
    bool readable = false;
    Place place;
    FileId table;  // as it was read
  };
  std::mutex mutex;
  std::condition_variable wake, passed;
  std::shared_ptr<const Snapshot> snapshot = std::make_shared<Snapshot>();
  struct Own {
    ScoreRecord record;
    bool onDisk = false;  // in its waiting file, or else in memory alone
    bool gone = false;    // its file is gone: another copy took it in
  };
  std::vector<Own> own;  // this copy's records not in the table yet: added by the window's
                         // thread, removed by the store's
  int waiting = 0;  // records of any copy seen waiting at the last pass
  bool poke = false, stop = false, told = false;
  quint64 passes = 0;
  std::thread worker;

  // The store's thread only.
  std::map<QString, std::optional<ScoreRecord>> cache;  // waiting files read, by id
  FileId lastTable, lastFolder;
  std::chrono::milliseconds retry = kFirstRetry;

  void Tell(const QString& why) {
    std::lock_guard lock(mutex);
    if (std::exchange(told, true)) return;
    std::fprintf(stderr, "quintaro: high scores are not kept: %s\n", qPrintable(why));
  }

  bool OwnWaiting() const { return !own.empty() && snapshot->place.kept; }

  // The table as this copy sees it now; false in `*ok` when there is nothing to read. When
  // the table changed since the snapshot, the other copies' records that waited then are
  // left out rather than risk one twice; the pass that the read asks for brings them.
  IniText View(bool* ok) {
    std::unique_lock lock(mutex);
    const auto snap = snapshot;
    std::vector<ScoreRecord> records;
    for (const Own& o : own) records.push_back(o.record);
    lock.unlock();
    IniText text = snap->text;
    bool read = snap->readable;
    if (snap->place.kept && !(IdOf(snap->place.table) == snap->table)) {
      const Read now = ReadBounded(snap->place.table);
      if (now.kind != Read::Failed) {
        text = IniText::Parse(now.bytes);
        read = true;
      }
    }
    *ok = read || !records.empty();
    TakeIn(text, records, {});  // (those the table has taken in are passed over)
    return text;
  }

  struct Look {
    QSet<QString> ids;  // of the waiting files there
    Read read;
    IniText text = IniText::Parse({});
    std::vector<ScoreRecord> records;  // not taken in yet
    int unread = 0;                    // left for the next pass
    bool removable = false;            // files there of records the table took in
  };

  // Lists the waiting files, then reads the table and a bounded number of new records: a
  // record whose file is gone at the listing is in the table read. False when one listed was
  // gone when read: it was taken in after the table was read.
  bool LookAt(const Place& place, std::vector<Own>& mine, Look& look) {
    const QString stem = place.name + QStringLiteral(".scores-wait-");
    if (place.kept)
      for (const QString& name : NamesStartingWith(place.folder, stem)) look.ids.insert(name.mid(stem.size()));
    look.read = ReadBounded(place.table);
    look.text = IniText::Parse(look.read.bytes);
    const QSet<QString> taken = TakenIds(look.text);
    QSet<QString> ours;
    for (Own& o : mine) {
      ours.insert(o.record.id);
      o.gone = o.onDisk && !look.ids.contains(o.record.id);
      if (!o.onDisk && place.kept && (o.onDisk = WriteWaiting(place, o.record.id, EncodeRecord(o.record))))
        look.ids.insert(o.record.id);  // so that its file goes once the table has it
      if (!o.gone) look.records.push_back(o.record);
    }
    std::erase_if(cache, [&](const auto& entry) { return !look.ids.contains(entry.first); });
    QStringList names = look.ids.values();
    names.sort();  // oldest first
    int budget = kRecordsPerPass;
    qint64 bytes = 0;
    for (const QString& id : names) {
      look.removable = look.removable || taken.contains(id);
      if (taken.contains(id) || ours.contains(id)) continue;
      auto it = cache.find(id);
      if (it == cache.end()) {
        if (budget == 0 || bytes > kBytesPerPass) {
          ++look.unread;
          continue;
        }
        --budget;
        const Read file = ReadBounded(place.Own(".scores-wait-") + id);
        if (file.kind == Read::Missing) return false;
        bytes += file.bytes.size();
        it = cache.emplace(id, file.kind == Read::Done ? DecodeRecord(id, file.bytes) : std::nullopt).first;
      }
      if (it->second) look.records.push_back(*it->second);
    }
    return true;
  }

  // One look at the table and its waiting records, and with `merge` a try at taking them in.
  // Returns how long to wait before the next: nothing while nothing waits, so that the idle
  // game never wakes up.
  std::optional<std::chrono::milliseconds> Pass(bool merge, bool forced) {
    const Place place = FindPlace(fileName);
    if (!place.kept) Tell(place.why);
    const FileId tableId = IdOf(place.table), folderId = IdOf(place.folder);
    std::unique_lock lock(mutex);
    std::vector<Own> mine = own;
    const bool unchanged = tableId == lastTable && folderId == lastFolder && waiting == 0 &&
                           (mine.empty() || !place.kept) && snapshot->place.kept == place.kept;
    lock.unlock();
    if (merge && unchanged && !forced) return kIdle;
    lastTable = tableId;
    lastFolder = folderId;
    Look look;
    for (int tries = 0; !LookAt(place, mine, look = Look{}) && tries < 3; ++tries) {}

    IniText merged = look.text;
    const bool changed = TakeIn(merged, look.records, look.ids);
    bool saved = !changed;
    if (merge && place.kept && look.read.kind != Read::Failed && (changed || look.removable)) {
      QString why;
      if (const int fd = TryLock(place, &why); fd >= 0) {
        saved = !changed || ReplaceTable(place, fd, merged.Serialize(), look.read.id);
        for (const QString& id : saved ? TakenIds(merged) : QSet<QString>())
          if (look.ids.contains(id)) ::unlink(Native(place.Own(".scores-wait-") + id).constData());
        Unlock(place, fd);
      } else if (!why.isEmpty()) {
        Tell(why + QStringLiteral(" (the scores wait until it can be used)"));
      }
    }
    const QSet<QString> done = saved ? TakenIds(merged) : QSet<QString>();
    lock.lock();
    for (std::size_t i = mine.size(); i-- > 0;) {  // `own` begins with `mine`
      if (place.kept && (mine[i].gone || done.contains(mine[i].record.id)))
        own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
      else
        own[i].onDisk = mine[i].onDisk;
    }
    waiting = place.kept ? (saved ? 0 : static_cast<int>(look.records.size())) + look.unread : 0;
    snapshot = std::make_shared<Snapshot>(
        Snapshot{std::move(merged), look.read.kind != Read::Failed, place, look.read.id});
    if (waiting == 0 || !merge) {
      retry = kFirstRetry;
      return kIdle;
    }
    if (look.unread > 0 && saved) return std::chrono::milliseconds(10);
    retry = std::min(retry * 2, kLongestRetry);
    return retry;
  }

  void Run() {
    std::unique_lock lock(mutex);
    auto delay = waiting > 0 ? std::optional(kFirstRetry) : kIdle;
    while (!stop) {
      const auto asked = [this] { return poke || stop; };
      if (delay)
        wake.wait_for(lock, *delay, asked);
      else
        wake.wait(lock, asked);
      if (stop) break;
      const bool forced = std::exchange(poke, false);
      lock.unlock();
      delay = Pass(true, forced);
      lock.lock();
      ++passes;
      passed.notify_all();
    }
  }

  void PokeHeld() {  // with `mutex` held
    poke = true;
    wake.notify_one();
  }
  void Poke() {
    std::lock_guard lock(mutex);
    PokeHeld();
  }
};

QSettingsStore::QSettingsStore() : QSettingsStore(UserFileName()) {}

QSettingsStore::QSettingsStore(const QString& fileName) : m_d(std::make_unique<Private>()) {
  if (!fileName.isEmpty()) m_d->fileName = QFileInfo(fileName).absoluteFilePath();
  m_d->Pass(false, true);  // the first read, before the window shows: bounded
  m_d->worker = std::thread([this] { m_d->Run(); });
}

QSettingsStore::~QSettingsStore() {
  while (m_d->depth > 0) EndUpdate();
  // What this copy made waits no longer than a moment; the others' records are theirs.
  std::unique_lock lock(m_d->mutex);
  m_d->PokeHeld();
  m_d->passed.wait_for(lock, kExitWait, [this] { return !m_d->OwnWaiting(); });
  m_d->stop = true;
  m_d->wake.notify_one();
  lock.unlock();
  m_d->worker.join();
}

QString QSettingsStore::FileName() const { return m_d->fileName; }

QString QSettingsStore::LockFileName() const {
  return m_d->fileName.isEmpty() ? QString() : FindPlace(m_d->fileName).LockFile();
}

std::optional<std::string> QSettingsStore::ReadValue(std::string_view application,
                                                     std::string_view section,
                                                     std::string_view key,
                                                     std::string_view defaultValue) {
  if (application != kStoreApplication || section.empty() || key.empty()) return std::nullopt;
  const StoreRead read(*this);
  if (m_d->depth > 0) m_d->readFirst = true;
  if (!m_d->readable) return std::nullopt;
  const auto value = m_d->view->Value(FromView(section), FromView(key));
  return value ? value->toStdString() : std::string(defaultValue);
}

bool QSettingsStore::WriteValue(std::string_view application, std::string_view section,
                                std::string_view key, std::string_view value) {
  if (application != kStoreApplication || section.empty() || key.empty()) return false;
  if (m_d->depth == 0) {
    BeginUpdate();
    WriteValue(application, section, key, value);
    EndUpdate();
    return m_d->lastKept;
  }
  m_d->view->SetValue(FromView(section), FromView(key), FromView(value));
  m_d->dirty = true;
  return true;
}

void QSettingsStore::BeginUpdate() {
  Private& d = *m_d;
  if (d.depth++ > 0) return;
  if (d.readDepth == 0) d.view = d.View(&d.readable);
  d.before = d.readable ? TableOf(*d.view) : HighScoreTable{};
  d.readFirst = d.dirty = false;
}

void QSettingsStore::EndUpdate() {
  Private& d = *m_d;
  if (d.depth == 0 || --d.depth > 0) return;
  const auto record = d.dirty ? RecordOf(d.before, TableOf(*d.view), d.readFirst, *d.view) : std::nullopt;
  if (d.readDepth == 0) d.view.reset();
  if (!record) return;
  const Place place = FindPlace(d.fileName);
  const bool onDisk = place.kept && WriteWaiting(place, record->id, EncodeRecord(*record));
  d.lastKept = place.kept;
  if (!place.kept)
    d.Tell(place.why);
  else if (!onDisk)
    d.Tell(place.folder + QStringLiteral(" cannot be written to (a score waits in memory while "
                                         "the game runs)"));
  std::lock_guard lock(d.mutex);
  d.own.push_back({*record, onDisk});
  d.PokeHeld();
}

void QSettingsStore::BeginRead() {
  if (m_d->readDepth++ > 0 || m_d->depth > 0) return;
  m_d->view = m_d->View(&m_d->readable);
  m_d->Poke();  // so that the next read sees what other copies did meanwhile
}

void QSettingsStore::EndRead() {
  if (m_d->readDepth > 0 && --m_d->readDepth == 0 && m_d->depth == 0) m_d->view.reset();
}

bool QSettingsStore::SaveWaiting(std::chrono::milliseconds wait) {
  Private& d = *m_d;
  std::unique_lock lock(d.mutex);
  const auto done = [&] { return d.waiting == 0 && !d.OwnWaiting(); };
  if (wait.count() == 0 || done()) return done();
  d.PokeHeld();
  const quint64 start = d.passes;
  d.passed.wait_for(lock, wait, [&] { return d.passes > start && done(); });
  return done();
}

}  // namespace quintaro
