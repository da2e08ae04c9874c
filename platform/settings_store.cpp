// SPDX-License-Identifier: MIT
#include "platform/settings_store.h"

// How the table is kept. T is QTR.ini, or the file that a link at QTR.ini leads to.
// Beside it:
//   T.scores-lock    flock()ed by the copy of the game that updates T; that copy removes it
//                    just before it lets go, so a copy that locked a removed one tries again
//   T.scores-wait-*  scores waiting to be saved, each a small file in the same form as T
//   T.scores-new-*   the next table, until it is renamed over T
//   T.scores-part-*  a waiting score being written, until it is renamed to T.scores-wait-*
// An update: lock (the window waits 1 s at most); read T, only when it is a regular file of
// at most kMaxFileBytes (1 MiB; larger is never opened), opened so that nothing can block
// (O_NONBLOCK, O_NOFOLLOW, checked again with fstat); offer it every waiting score;
// apply the writes; write them to T.scores-new-* and fsync it; check, under the lock and just
// before the rename, that T is still the file that was read; rename; remove the waiting
// scores now in T; unlock. When any of this fails, the scores the update added to the table
// wait in a new T.scores-wait-* (written and renamed into place; no lock needed), or in
// memory when even that fails. A timer retries without waiting, the destructor once more
// waiting 1 s at most, and the next update of any copy takes them in. Reads see T with every
// waiting score offered to it. T is never written in place, and a T that is not a regular
// file, is over the size limit, cannot be read or has no write bit is never replaced: the
// store says once on standard error why scores are not kept.
//
// QSettings only parses and formats. It parses T through the descriptor opened on it, so
// reading writes nothing anywhere (a file size limit, a read-only or full disk), and it
// writes only files under names never used before: it keeps one parse of every file a
// process opened and trusts it while the size and the millisecond timestamp look the same,
// which another copy's save of the same length within one tick of the kernel's clock does.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quintaro {

namespace {

// The table is a few hundred bytes; a stamp of a thousand times that is still read.
constexpr qint64 kMaxFileBytes = 1 << 20;
constexpr auto kWindowWait = std::chrono::milliseconds(1000);
constexpr auto kExitWait = std::chrono::milliseconds(1000);
constexpr auto kLockPoll = std::chrono::milliseconds(2);
constexpr int kRetryMs = 2000;
constexpr qint64 kStalePartSeconds = 60;

const QLatin1StringView kLockTag(".scores-lock");
const QLatin1StringView kWaitTag(".scores-wait-");
const QLatin1StringView kNewTag(".scores-new-");
const QLatin1StringView kPartTag(".scores-part-");  // a waiting score being written

using Values = QVariantMap;  // "section/key" to the value as QSettings parsed it

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Random() { return QString::number(QRandomGenerator::global()->generate64(), 16); }

QString TextOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
      return value.toStringList().join(QLatin1StringView(", "));  // "1, 2" as it stands
    default:
      return value.canConvert<QString>() ? value.toString() : QString();
  }
}

// The engine's own table rules applied to parsed values.
class ValuesStore final : public SettingsStore {
 public:
  explicit ValuesStore(Values& values) : m_values(values) {}
  std::optional<std::string> ReadValue(std::string_view application, std::string_view section,
                                       std::string_view key,
                                       std::string_view defaultValue) override {
    if (application != kStoreApplication) return std::nullopt;
    const auto it = m_values.constFind(FromView(section) + u'/' + FromView(key));
    if (it == m_values.cend() || !it->isValid()) return std::string(defaultValue);
    return TextOf(*it).toStdString();
  }
  bool WriteValue(std::string_view application, std::string_view section, std::string_view key,
                  std::string_view value) override {
    if (application != kStoreApplication) return false;
    m_values.insert(FromView(section) + u'/' + FromView(key), FromView(value));
    return true;
  }

 private:
  Values& m_values;
};

HighScoreTable TableOf(Values values) {
  ValuesStore store(values);
  HighScoreTable table;
  LoadHighScores(table, store);
  return table;
}

void PutTable(Values& values, const HighScoreTable& table) {
  ValuesStore store(values);
  SaveHighScores(table, store);
}

// The entries of `after` that `before` does not hold: the scores an update added.
std::vector<HighScoreEntry> Added(const HighScoreTable& before, const HighScoreTable& after) {
  std::vector<HighScoreEntry> left(before.entries.begin(), before.entries.end()), added;
  for (const HighScoreEntry& entry : after.entries) {
    const auto same = std::find(left.begin(), left.end(), entry);
    if (same != left.end()) {
      left.erase(same);
    } else if (!(entry == HighScoreEntry{})) {
      added.push_back(entry);
    }
  }
  return added;
}

struct FileId {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};

  explicit FileId(const struct stat* info = nullptr) {
    if (!info) return;
    exists = true;
    device = info->st_dev;
    inode = info->st_ino;
    size = info->st_size;
    modified = info->st_mtim;
    changed = info->st_ctim;
  }
  bool operator==(const FileId& o) const {
    return exists == o.exists &&
           (!exists || (device == o.device && inode == o.inode && size == o.size &&
                        modified.tv_sec == o.modified.tv_sec &&
                        modified.tv_nsec == o.modified.tv_nsec &&
                        changed.tv_sec == o.changed.tv_sec &&
                        changed.tv_nsec == o.changed.tv_nsec));
  }
};

FileId IdOfPath(const QString& path) {
  struct stat info {};
  return ::stat(Native(path).constData(), &info) == 0 ? FileId(&info) : FileId();
}

// A regular file opened for reading; `fd` stays open so that what is parsed is the very
// file that was checked.
struct FileRead {
  enum Kind { Missing, Read, Failed, NotKept } kind = Failed;
  int fd = -1;
  struct stat info {};
  QString why;  // for NotKept

  FileRead() = default;
  FileRead(FileRead&& other) noexcept
      : kind(other.kind), fd(std::exchange(other.fd, -1)), info(other.info), why(std::move(other.why)) {}
  FileRead& operator=(FileRead&&) = delete;
  ~FileRead() {
    if (fd >= 0) ::close(fd);
  }
};

QString ErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A regular file, never a link, of at most kMaxFileBytes. Anything else is not opened at
// all, and what is opened is checked to be the file that was looked at.
FileRead ReadBounded(const QString& path) {
  FileRead read;
  const QByteArray name = Native(path);
  struct stat seen {};
  if (::lstat(name.constData(), &seen) != 0) {
    read.kind = errno == ENOENT ? FileRead::Missing : FileRead::NotKept;
    read.why = QStringLiteral("cannot be read: ") + ErrorText();
    return read;
  }
  read.kind = FileRead::NotKept;
  if (!S_ISREG(seen.st_mode)) {
    read.why = QStringLiteral("is not a regular file");
  } else if (seen.st_size > kMaxFileBytes) {
    read.why = QStringLiteral("is larger than 1 MiB");
  } else if ((read.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY |
                                                     O_CLOEXEC)) < 0) {
    read.why = QStringLiteral("cannot be read: ") + ErrorText();
    if (errno != EACCES && errno != EPERM) read.kind = FileRead::Failed;
  } else if (::fstat(read.fd, &read.info) != 0 || !S_ISREG(read.info.st_mode) ||
             read.info.st_dev != seen.st_dev || read.info.st_ino != seen.st_ino) {
    read.kind = FileRead::Failed;  // replaced between the two looks
  } else {
    read.kind = FileRead::Read;
  }
  return read;
}

// What QSettings reads from the file, through the open descriptor: nothing is written to read
// it, and QSettings, which finds that name gone when it syncs, forgets it instead of caching
// a parse that a later file with the same descriptor number could be served.
std::optional<Values> Parse(FileRead read) {
  if (read.kind != FileRead::Read) return std::nullopt;
  QSettings settings(QStringLiteral("/proc/self/fd/") + QString::number(read.fd),
                     QSettings::IniFormat);
  Values values;
  for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
  const bool parsed = settings.status() != QSettings::AccessError;
  ::close(std::exchange(read.fd, -1));
  settings.sync();
  if (!parsed) return std::nullopt;
  return values;
}

bool SameTable(const Values& a, const Values& b) {
  const QString prefix = FromView(kStoreSection) + u'/';
  const auto section = [&](const Values& values) {
    Values part;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key().startsWith(prefix)) part.insert(it.key(), it.value());
    return part;
  };
  return section(a) == section(b);
}

// A new file at `path`, as QSettings writes the values, synced, with the mode and owner of
// `like` when given. QSettings' save may cut the file short on a full disk or under a file
// size limit and still report success (Qt 6.4), so the file is parsed again and compared.
bool WriteNewFile(const QString& path, const Values& values, const struct stat* like) {
  if (!QFileInfo(QFileInfo(path).path()).isDir()) return false;  // QSettings would make it
  {
    QSettings settings(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      settings.setValue(it.key(), it.value());
    settings.sync();
    if (settings.status() != QSettings::NoError) {
      QFile::remove(path);
      return false;
    }
  }
  FileRead written = ReadBounded(path);
  bool ok = written.kind == FileRead::Read && ::fsync(written.fd) == 0;
  if (ok && like) {
    ok = ::chmod(Native(path).constData(), like->st_mode & 07777) == 0;
    if (ok && ::geteuid() == 0 && ::chown(Native(path).constData(), like->st_uid, like->st_gid) != 0) {}
  }
  const auto back = ok ? Parse(std::move(written)) : std::nullopt;
  if (back && SameTable(*back, values)) return true;
  QFile::remove(path);
  return false;
}

// The file at the end of the links from `path`, existing or not.
QString Resolve(QString path) {
  for (int hop = 0; hop < 40; ++hop) {
    const QFileInfo info(path);
    if (!info.isSymLink()) break;
    path = info.symLinkTarget();
  }
  return path;
}

// The lock, waiting at most `wait` while another copy holds it; -1 when it is not taken.
// A lock that can never be taken (a directory or anything but a regular file in its place,
// no permission) is not waited for.
int Lock(const QString& path, std::chrono::milliseconds wait) {
  const QByteArray name = Native(path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    struct stat seen {};
    if (::lstat(name.constData(), &seen) == 0 && !S_ISREG(seen.st_mode)) return -1;
    const int fd = ::open(name.constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (::stat(name.constData(), &seen) == 0 && seen.st_dev == opened.st_dev &&
          seen.st_ino == opened.st_ino)
        return fd;
    } else if (errno != EWOULDBLOCK) {
      ::close(fd);
      return -1;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(kLockPoll);
  }
}

// Files left by copies that died in the middle of writing; with the lock held, no table
// being written is live, but a waiting score is written without the lock.
void RemoveLitter(const QString& target) {
  const QFileInfo info(target);
  const QDateTime now = QDateTime::currentDateTime();
  for (const QFileInfo& entry :
       info.dir().entryInfoList({info.fileName() + kNewTag + u'*', info.fileName() + kPartTag + u'*'},
                                QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    if (entry.fileName().contains(kNewTag) || entry.lastModified().secsTo(now) > kStalePartSeconds)
      QFile::remove(entry.absoluteFilePath());
  }
}

// $XDG_CONFIG_HOME/QTR.ini, or ~/.config/QTR.ini; relative values are ignored, and the home
// folder comes from the password database when $HOME does not give one. Empty when nothing
// gives a place.
QString UserFileName() {
  const auto absolute = [](const char* path) {
    return path && path[0] == '/' ? QFile::decodeName(path) : QString();
  };
  QString folder = absolute(std::getenv("XDG_CONFIG_HOME"));
  if (folder.isEmpty()) {
    QString home = absolute(std::getenv("HOME"));
    if (home.isEmpty()) {
      const passwd* user = ::getpwuid(::getuid());
      home = absolute(user ? user->pw_dir : nullptr);
    }
    if (!home.isEmpty()) folder = home + QStringLiteral("/.config");
  }
  if (folder.isEmpty()) return {};
  return QDir::cleanPath(folder + u'/' + FromView(kStoreApplication) + QStringLiteral(".ini"));
}

}  // namespace

struct QSettingsStore::Private {
  QString fileName;
  bool told = false;
  int depth = 0;      // updates open
  int readDepth = 0;  // consistent reads open
  bool lastSaved = false;

  // What reads answer from and writes go to, while a read or an update is open.
  std::optional<Values> view;
  bool readable = false;  // the view holds T as read (reads that fail give nothing)
  bool kept = false;      // writes are saved or wait; false when T is never saved over
  QString target;
  FileId seen;
  struct stat seenInfo {};
  QStringList offered;  // the waiting scores the view took in
  std::optional<HighScoreTable> lastRead;

  // The update in progress.
  int lockFd = -1;
  HighScoreTable before;
  bool dirty = false;

  // Scores of this copy that wait: on disk, or in memory when they could not be written.
  QStringList ownWaiting;
  std::vector<HighScoreEntry> unsaved;
  QTimer retry;

  void Tell(const QString& why) {
    if (std::exchange(told, true)) return;
    std::fprintf(stderr, "quintaro: high scores are not kept: %s\n", qPrintable(why));
  }

  void Look() {
    view.reset();
    readable = kept = false;
    offered.clear();
    if (fileName.isEmpty()) {
      Tell(QStringLiteral("no folder to keep them in (neither XDG_CONFIG_HOME nor a home folder "
                          "is an absolute path)"));
      return;
    }
    target = Resolve(fileName);
    FileRead read = ReadBounded(target);
    seen = read.kind == FileRead::Read ? FileId(&read.info) : FileId();
    seenInfo = read.info;
    const FileRead::Kind kind = read.kind;
    const mode_t mode = read.info.st_mode;
    switch (kind) {
      case FileRead::NotKept:
        Tell(target + u' ' + read.why);
        return;
      case FileRead::Failed:  // for now: what this update writes waits
        view = Values{};
        kept = true;
        return;
      case FileRead::Missing:
        view = Values{};
        break;
      case FileRead::Read:
        view = Parse(std::move(read));
        if (!view) {
          view = Values{};
          kept = true;
          return;
        }
        break;
    }
    readable = true;
    kept = kind == FileRead::Missing || (mode & 0222) != 0;
    if (!kept) {
      Tell(target + QStringLiteral(" is read-only"));
    } else {
      TakeInWaiting();
    }
    lastRead = TableOf(*view);
  }

  // Every waiting score beside T, and this copy's own held in memory, offered to the view.
  void TakeInWaiting() {
    const QFileInfo info(target);
    QDir dir = info.dir();
    HighScoreTable table = TableOf(*view);
    for (const QString& name : dir.entryList({info.fileName() + kWaitTag + u'*'},
                                             QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
      const auto record = Parse(ReadBounded(dir.filePath(name)));
      if (!record) continue;
      for (const HighScoreEntry& entry : TableOf(*record).entries)
        if (!(entry == HighScoreEntry{})) OfferScore(table, entry);
      offered << dir.filePath(name);
    }
    for (const HighScoreEntry& entry : unsaved) OfferScore(table, entry);
    if (!offered.isEmpty() || !unsaved.empty()) PutTable(*view, table);
  }

  void Begin(std::chrono::milliseconds wait) {
    if (depth++ > 0) return;
    if (!fileName.isEmpty()) {
      // The lock needs the folder; a link's target folder is the player's to make.
      if (Resolve(fileName) == fileName) QDir().mkpath(QFileInfo(fileName).absolutePath());
      lockFd = Lock(Resolve(fileName) + kLockTag, wait);
      if (lockFd >= 0) RemoveLitter(Resolve(fileName));
    }
    Look();
    before = readable ? TableOf(*view) : lastRead.value_or(HighScoreTable{});
    dirty = false;
  }

  void End() {
    if (depth == 0 || --depth > 0) return;
    lastSaved = false;
    if (dirty && kept) {
      lastSaved = lockFd >= 0 && readable && Publish();
      if (!lastSaved) KeepWaiting(Added(before, TableOf(*view)));
      lastRead = TableOf(*view);  // what the next update that cannot read T compares with
    }
    if (lockFd >= 0) {
      ::unlink(Native(target + kLockTag).constData());
      ::close(lockFd);
      lockFd = -1;
    }
    view.reset();
  }

  bool Publish() {
    const QString next = target + kNewTag + Random();
    if (!WriteNewFile(next, *view, seen.exists ? &seenInfo : nullptr)) return false;
    // Something that does not take the lock may have changed T since it was read.
    if (!(IdOfPath(target) == seen) ||
        ::rename(Native(next).constData(), Native(target).constData()) != 0) {
      ::unlink(Native(next).constData());
      return false;
    }
    for (const QString& record : offered) {
      ::unlink(Native(record).constData());
      ownWaiting.removeAll(record);
    }
    unsaved.clear();
    return true;
  }

  void KeepWaiting(const std::vector<HighScoreEntry>& added) {
    if (added.empty()) return;
    HighScoreTable table;
    std::copy_n(added.begin(), std::min<std::size_t>(added.size(), kHighScoreRanks),
                table.entries.begin());
    Values values;
    PutTable(values, table);
    const QString part = target + kPartTag + Random();
    const QString record = target + kWaitTag +
                           QString::number(QDateTime::currentMSecsSinceEpoch(), 16).rightJustified(12, u'0') +
                           u'-' + Random();
    if (WriteNewFile(part, values, nullptr) &&
        ::rename(Native(part).constData(), Native(record).constData()) == 0) {
      ownWaiting << record;
    } else {
      ::unlink(Native(part).constData());
      unsaved.insert(unsaved.end(), added.begin(), added.end());
      Tell(QFileInfo(target).path() + QStringLiteral(" cannot be written to (a score waits in "
                                                     "memory while the game runs)"));
    }
    retry.start(kRetryMs);
  }
};

QSettingsStore::QSettingsStore() : QSettingsStore(UserFileName()) {}

QSettingsStore::QSettingsStore(const QString& fileName) : m_d(std::make_unique<Private>()) {
  if (!fileName.isEmpty()) m_d->fileName = QFileInfo(fileName).absoluteFilePath();
  QObject::connect(&m_d->retry, &QTimer::timeout, [this] { SaveWaiting(std::chrono::milliseconds(0)); });
}

QSettingsStore::~QSettingsStore() {
  while (m_d->depth > 0) EndUpdate();
  SaveWaiting(kExitWait);
}

QString QSettingsStore::FileName() const { return m_d->fileName; }

QString QSettingsStore::LockFileName() const {
  return m_d->fileName.isEmpty() ? QString() : Resolve(m_d->fileName) + kLockTag;
}

std::optional<std::string> QSettingsStore::ReadValue(std::string_view application,
                                                     std::string_view section,
                                                     std::string_view key,
                                                     std::string_view defaultValue) {
  if (application != kStoreApplication || section.empty() || key.empty()) return std::nullopt;
  const bool scoped = m_d->depth > 0 || m_d->readDepth > 0;
  if (!scoped) m_d->Look();
  std::optional<std::string> value;
  if (m_d->view && m_d->readable)
    value = ValuesStore(*m_d->view).ReadValue(application, section, key, defaultValue);
  if (!scoped) m_d->view.reset();
  return value;
}

bool QSettingsStore::WriteValue(std::string_view application, std::string_view section,
                                std::string_view key, std::string_view value) {
  if (application != kStoreApplication || section.empty() || key.empty()) return false;
  if (m_d->depth == 0) {
    BeginUpdate();
    const bool kept = WriteValue(application, section, key, value);
    EndUpdate();
    return kept && m_d->lastSaved;
  }
  if (!m_d->view || !m_d->kept) return false;
  ValuesStore(*m_d->view).WriteValue(application, section, key, value);
  m_d->dirty = true;
  return true;
}

void QSettingsStore::BeginUpdate() { m_d->Begin(kWindowWait); }

void QSettingsStore::EndUpdate() { m_d->End(); }

void QSettingsStore::BeginRead() {
  if (m_d->readDepth++ == 0 && m_d->depth == 0) m_d->Look();
}

void QSettingsStore::EndRead() {
  if (m_d->readDepth > 0 && --m_d->readDepth == 0 && m_d->depth == 0) m_d->view.reset();
}

bool QSettingsStore::SaveWaiting(std::chrono::milliseconds wait) {
  Private& d = *m_d;
  const auto gone = [](const QString& path) {
    struct stat info {};
    return ::lstat(Native(path).constData(), &info) != 0;
  };
  d.ownWaiting.removeIf(gone);  // another copy took them in
  if (d.depth == 0 && (!d.ownWaiting.isEmpty() || !d.unsaved.empty())) {
    d.Begin(wait);
    d.dirty = true;
    d.End();
    d.ownWaiting.removeIf(gone);
  }
  const bool done = d.ownWaiting.isEmpty() && d.unsaved.empty();
  if (done) d.retry.stop();
  return done;
}

}  // namespace quintaro
