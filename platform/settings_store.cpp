// SPDX-License-Identifier: MIT
#include "platform/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

// How a save reaches the disk, as QSettings does it on Qt 6.4 (seen under strace): sync()
// takes "<file>.lock" with QLockFile, writes the whole file through QSaveFile into an
// unnamed O_TMPFILE in the same directory, fdatasyncs it, links it under a random name and
// renames that over the file. Killed at any moment, the file holds the old table or the new
// one. QSaveFile's one non-atomic path, its direct-write fallback for a directory where no
// temporary file can be made, is only taken when atomic sync is not required; it is
// required here, so such a save fails and leaves the file alone. But a save that runs out
// of room is not safe: the write of the temporary file fails, QSaveFile renames it into
// place all the same, empty or cut short, and QSettings reports success (found with a full
// tmpfs). So nothing QSettings writes replaces the file before it has been read back.
//
// What QSettings does not give: reads that see the file as it stands. Each process keeps
// one parsed copy of every file it has opened, shared by all its QSettings objects, and
// reparses it only when the size or the modification time (to the millisecond) differs from
// what it last saw. Timestamps come from the kernel's coarse clock, and two saves of the
// table often have the same size, so another copy's save made within the same tick goes
// unseen, and the next save here puts the old table back over it. A save that fails leaves
// its keys pending in that shared copy, and QSettings writes them at the next sync of any
// object, over whatever the file holds by then.
//
// So this store never reads or writes the file itself through QSettings. Every read looks
// at a copy of the file's bytes, made under a name never used before, so QSettings has
// nothing cached for it and parses exactly what the file held at that moment. An update
// makes that copy under the lock, lets QSettings write the new table into it, reads it back
// under another new name, and only then renames it over the file. A save that fails leaves
// its pending keys on a name nothing opens again. Reads outside an update take a new copy
// whenever the file is no longer the same inode with the same size and nanosecond
// timestamps.

namespace quintaro {

namespace {

// A live copy holds the lock for milliseconds. One that has held it this long has hung,
// and QLockFile lets the next copy take it over; a lock left by a copy that died is taken
// over at once, from its process id.
constexpr int kStaleLockMs = 5000;
// Longer than the stale time, so that a hung copy's lock is taken over rather than
// ignored; the game's window waits this long at most, and only in that case.
constexpr auto kLockWait = std::chrono::milliseconds(kStaleLockMs + 1000);
constexpr auto kLockPoll = std::chrono::milliseconds(2);
constexpr auto kAbandonedLockAge = std::chrono::milliseconds(500);
// A copy made for reading outside an update lives for a moment; one this old was left by a
// copy of the game that died.
constexpr qint64 kStaleReadCopyMs = 60 * 1000;

const QLatin1StringView kLockSuffix(".scores-lock");
const QLatin1StringView kWriteCopyTag(".scores-new-");
const QLatin1StringView kReadCopyTag(".scores-read-");

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileIdentity& other) const {
    if (exists != other.exists) return false;
    if (!exists) return true;
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

FileIdentity IdentityOf(const struct stat& info) {
  FileIdentity id;
  id.exists = true;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.size = info.st_size;
  id.modified = info.st_mtim;
  id.changed = info.st_ctim;
  return id;
}

FileIdentity IdentityOfPath(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
  return IdentityOf(info);
}

FileIdentity IdentityOfOpenFile(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return {};
  return IdentityOf(info);
}

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString TextOf(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
      return value.toStringList().join(QLatin1StringView(", "));
    default:
      return value.canConvert<QString>() ? value.toString() : QString();
  }
}

std::unique_ptr<QSettings> OpenIni(const QString& path) {
  auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
  settings->setAtomicSyncRequired(true);
  settings->setFallbacksEnabled(false);
  return settings;
}

// The file the table is renamed onto: a symbolic link is followed, so that it stays a link.
QString PublishPathOf(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isSymLink()) return fileName;
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString NewCopyName(const QString& publishPath, QLatin1StringView tag) {
  return publishPath + tag +
         QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0');
}

bool RenameFile(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) ==
         0;
}

QStringList KeysIn(const QSettings& settings, const QString& section) {
  QStringList keys;
  const QString prefix = section + u'/';
  for (const QString& key : settings.allKeys())
    if (key.startsWith(prefix)) keys.append(key);
  keys.sort();
  return keys;
}

// Whether the sections saved read back from the file exactly as meant. Only those: whatever
// else a damaged file held is carried over as well as QSettings can, and need not survive
// its own parse twice.
bool SameSections(const QSettings& meant, const QSettings& written,
                  const QStringList& sections) {
  for (const QString& section : sections) {
    const QStringList keys = KeysIn(meant, section);
    if (keys != KeysIn(written, section)) return false;
    for (const QString& key : keys)
      if (meant.value(key) != written.value(key)) return false;
  }
  return true;
}

// The file's bytes as they stand, in a QSettings parsed from a copy of them.
struct Snapshot {
  FileIdentity source;       // the file the bytes came from
  QString copyPath;          // the copy while it is kept on disk; empty once gone
  FileIdentity copyAtStart;  // the copy as made, to see whether QSettings wrote it
  std::unique_ptr<QSettings> settings;  // null when the file could not be read
  bool canSave = false;
  bool dirty = false;
  QStringList sections;  // those written to

  Snapshot() = default;
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  ~Snapshot() {
    if (!copyPath.isEmpty()) {
      QFile::remove(copyPath);
      QFile::remove(copyPath + QLatin1StringView(".lock"));
    }
    // A QSettings with nothing pending whose file is gone forgets it when destroyed, instead
    // of keeping its parse in the process-wide cache. With a failed save still pending, a
    // sync would only try that save again.
    if (settings && !dirty) settings->sync();
  }
};

}  // namespace

struct QSettingsStore::Private {
  QString fileName;
  int depth = 0;      // updates open
  int readDepth = 0;  // consistent reads open
  bool lastSaved = false;  // whether the last update that wrote put its table in place
  std::unique_ptr<QLockFile> lock;
  bool locked = false;
  std::unique_ptr<Snapshot> view;  // for the update in progress, or for plain reads

  std::unique_ptr<Snapshot> TakeSnapshot(bool forSaving) const;
  void RefreshView();
  bool Publish(Snapshot& snapshot) const;
  void AcquireLock();
  static void BreakAbandonedLock(const QString& lockPath);
  void ReleaseLock();
  void RemoveLitter() const;
};

// Outside an update: a new snapshot when the file is no longer what the last one was taken
// from.
void QSettingsStore::Private::RefreshView() {
  if (!view || !(IdentityOfPath(fileName) == view->source)) view = TakeSnapshot(false);
}

std::unique_ptr<Snapshot> QSettingsStore::Private::TakeSnapshot(bool forSaving) const {
  auto snapshot = std::make_unique<Snapshot>();
  const QString publishPath = PublishPathOf(fileName);
  const QString copyPath = NewCopyName(publishPath, forSaving ? kWriteCopyTag : kReadCopyTag);

  QFile source(fileName);
  if (!source.exists()) {
    // Nothing stored yet: every key reads as missing, and a save creates the file.
    snapshot->source = IdentityOfPath(fileName);
    snapshot->settings = OpenIni(copyPath);
    snapshot->copyPath = forSaving ? copyPath : QString();
    snapshot->canSave = forSaving;
    return snapshot;
  }
  if (!source.open(QIODevice::ReadOnly)) {
    snapshot->source = IdentityOfPath(fileName);
    return snapshot;
  }
  snapshot->source = IdentityOfOpenFile(source.handle());
  const QByteArray bytes = source.readAll();
  if (source.error() != QFileDevice::NoError) return snapshot;

  QFile copy(copyPath);
  const bool copied = copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                      copy.write(bytes) == bytes.size() && copy.flush();
  if (copied && forSaving) copy.setPermissions(source.permissions());
  copy.close();
  if (!copied || copy.error() != QFileDevice::NoError) {
    // No copy can be made here (a read-only or full file system), so no save could be put in
    // place either. The file is still read, straight through QSettings: its cache may be a
    // tick behind, but nothing is saved from this view.
    QFile::remove(copyPath);
    snapshot->settings = OpenIni(fileName);
    return snapshot;
  }
  snapshot->settings = OpenIni(copyPath);
  if (forSaving) {
    snapshot->copyPath = copyPath;
    snapshot->copyAtStart = IdentityOfPath(copyPath);
    snapshot->canSave = true;
  } else {
    // QSettings has read the whole copy on opening it and answers from memory from now on.
    QFile::remove(copyPath);
  }
  return snapshot;
}

bool QSettingsStore::Private::Publish(Snapshot& snapshot) const {
  if (!snapshot.dirty || !snapshot.canSave || !snapshot.settings) return false;
  snapshot.settings->sync();
  // The status alone cannot tell: a FormatError met while reading a damaged file is kept
  // and hides a later AccessError. QSettings puts a new file in place of the copy only when
  // the whole save went through.
  const FileIdentity written = IdentityOfPath(snapshot.copyPath);
  const bool replaced = written.exists &&
                        (!snapshot.copyAtStart.exists ||
                         written.device != snapshot.copyAtStart.device ||
                         written.inode != snapshot.copyAtStart.inode);
  if (snapshot.settings->status() == QSettings::AccessError || !replaced) return false;

  // QSettings' word is not enough either: on Qt 6.4, when the disk fills up, QSaveFile's
  // writes fail but its commit still renames the empty or cut-off file into place, and
  // QSettings reports a successful save. So the copy is read back, under a name nothing has
  // cached, and compared with the table meant before it replaces the file.
  const QString checkedPath = NewCopyName(PublishPathOf(fileName), kWriteCopyTag);
  if (!RenameFile(snapshot.copyPath, checkedPath)) return false;
  snapshot.copyPath = checkedPath;
  auto check = OpenIni(checkedPath);
  if (!SameSections(*snapshot.settings, *check, snapshot.sections)) return false;
  if (!RenameFile(checkedPath, PublishPathOf(fileName))) return false;
  check->sync();  // its file is gone: QSettings forgets it instead of caching it
  snapshot.copyPath.clear();
  snapshot.dirty = false;
  return true;
}

void QSettingsStore::Private::AcquireLock() {
  locked = false;
  // The lock needs the directory; QSettings would only make it on the first save.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  lock = std::make_unique<QLockFile>(fileName + kLockSuffix);
  lock->setStaleLockTime(kStaleLockMs);
  // QLockFile's own waiting sleeps 100 ms, then twice as long each time: with several copies
  // saving at once that starves some of them for seconds. Short polls keep the turns fair.
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (lock->tryLock(0)) {
      locked = true;
      return;
    }
    // A lock that cannot be made at all (no directory, no permission) is not waited for:
    // the update goes on without it.
    if (lock->error() != QLockFile::LockFailedError) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    BreakAbandonedLock(fileName + kLockSuffix);
    std::this_thread::sleep_for(kLockPoll);
  }
}

// QLockFile creates its file and then writes its process id into it. A copy killed between
// the two leaves an empty lock that QLockFile can only call stale by its age, seconds later.
// An empty lock this old was left that way: a live copy fills it in at once. It is removed
// under QLockFile's own ".rmlock", as QLockFile removes stale locks, so that two waiting
// copies never remove each other's new lock.
void QSettingsStore::Private::BreakAbandonedLock(const QString& lockPath) {
  const FileIdentity seen = IdentityOfPath(lockPath);
  if (!seen.exists || seen.size != 0) return;
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(seen.modified.tv_sec) +
          std::chrono::nanoseconds(seen.modified.tv_nsec)));
  if (std::chrono::system_clock::now() - modified < kAbandonedLockAge) return;
  QLockFile guard(lockPath + QLatin1StringView(".rmlock"));
  guard.setStaleLockTime(kStaleLockMs);
  if (!guard.tryLock(0)) return;
  if (IdentityOfPath(lockPath) == seen) QFile::remove(lockPath);
  guard.unlock();
}

void QSettingsStore::Private::ReleaseLock() {
  if (locked) lock->unlock();
  locked = false;
  lock.reset();
}

// Copies left behind by a copy of the game that died in the middle of an update. Copies
// for saving are only made under the lock, so with the lock held none of them is live.
void QSettingsStore::Private::RemoveLitter() const {
  const QFileInfo publish(PublishPathOf(fileName));
  QDir dir = publish.absoluteDir();
  const QString name = publish.fileName();
  const QDateTime now = QDateTime::currentDateTime();
  const QFileInfoList entries =
      dir.entryInfoList({name + kWriteCopyTag + u'*', name + kReadCopyTag + u'*'},
                        QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) {
    const bool forSaving = entry.fileName().startsWith(name + kWriteCopyTag);
    if (forSaving || entry.lastModified().msecsTo(now) > kStaleReadCopyMs)
      QFile::remove(entry.absoluteFilePath());
  }
}

QSettingsStore::QSettingsStore() : m_d(std::make_unique<Private>()) {
  // QSettings itself says where the user's file is: ~/.config/QTR.ini, or under
  // $XDG_CONFIG_HOME.
  const QSettings user(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromLatin1(kStoreApplication.data(),
                                           static_cast<qsizetype>(kStoreApplication.size())));
  m_d->fileName = QFileInfo(user.fileName()).absoluteFilePath();
}

QSettingsStore::QSettingsStore(const QString& fileName) : m_d(std::make_unique<Private>()) {
  m_d->fileName = QFileInfo(fileName).absoluteFilePath();
}

QSettingsStore::~QSettingsStore() {
  while (m_d->depth > 0) EndUpdate();
}

QString QSettingsStore::FileName() const { return m_d->fileName; }

QString QSettingsStore::LockFileName() const { return m_d->fileName + kLockSuffix; }

std::optional<std::string> QSettingsStore::ReadValue(std::string_view application,
                                                     std::string_view section,
                                                     std::string_view key,
                                                     std::string_view defaultValue) {
  if (application != kStoreApplication || section.empty() || key.empty()) return std::nullopt;
  if ((m_d->depth == 0 && m_d->readDepth == 0) || !m_d->view) m_d->RefreshView();
  const Snapshot& snapshot = *m_d->view;
  if (!snapshot.settings) return std::nullopt;
  const QVariant value = snapshot.settings->value(FromView(section) + u'/' + FromView(key));
  if (!value.isValid()) return std::string(defaultValue);
  return TextOf(value).toStdString();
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
  Snapshot& snapshot = *m_d->view;
  if (!snapshot.canSave) return false;
  snapshot.settings->setValue(FromView(section) + u'/' + FromView(key), FromView(value));
  snapshot.dirty = true;
  if (!snapshot.sections.contains(FromView(section))) snapshot.sections.append(FromView(section));
  return true;
}

void QSettingsStore::BeginUpdate() {
  if (m_d->depth++ > 0) return;
  m_d->view.reset();
  m_d->AcquireLock();
  if (m_d->locked) m_d->RemoveLitter();
  m_d->view = m_d->TakeSnapshot(true);
}

void QSettingsStore::EndUpdate() {
  if (m_d->depth == 0) return;
  if (--m_d->depth > 0) return;
  m_d->lastSaved = m_d->Publish(*m_d->view);
  m_d->view.reset();
  m_d->ReleaseLock();
}

void QSettingsStore::BeginRead() {
  if (m_d->readDepth++ == 0 && m_d->depth == 0) m_d->RefreshView();
}

void QSettingsStore::EndRead() {
  if (m_d->readDepth > 0) --m_d->readDepth;
}

}  // namespace quintaro
