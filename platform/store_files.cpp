// SPDX-License-Identifier: MIT
#include "platform/store_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace quintaro::store {

namespace {

constexpr int kStalePartSeconds = 60;

QString Absolute(const char* path) {
  return path && path[0] == '/' ? QFile::decodeName(path) : QString();
}

QString Home() {
  QString home = Absolute(std::getenv("HOME"));
  if (home.isEmpty()) {
    const passwd* user = ::getpwuid(::getuid());
    home = Absolute(user ? user->pw_dir : nullptr);
  }
  return home;
}

QString ErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The file at the end of the links from `path`, existing or not.
QString Resolve(QString path) {
  for (int hop = 0; hop < 40; ++hop) {
    const QFileInfo info(path);
    if (!info.isSymLink()) break;
    path = info.symLinkTarget();
  }
  return path;
}

// The game's folder under the state folder and the table's in it hold what is written into a
// shared table, so they are the player's alone: real folders, not links, of the player's, that
// no one else may write to (the table's, that no one else may even enter). True too when
// there is nothing there yet.
bool PlayersAlone(const Place& place) {
  const QString game = QFileInfo(place.folder).path();
  for (const auto& [dir, others] : {std::pair{game, mode_t(022)}, {place.folder, mode_t(077)}}) {
    struct stat info {};
    if (::lstat(Native(dir).constData(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & others) != 0) return false;
  }
  return true;
}

// The table's folder for a fresh user; the game's own, private, under the state folder.
bool EnsureFolder(const Place& place) {
  if (!place.makeFolder) return true;
  if (!place.privateFolder) return QDir().mkpath(place.folder);
  const QString game = QFileInfo(place.folder).path();
  if (!QDir().mkpath(QFileInfo(game).path())) return false;
  for (const QString& dir : {game, place.folder})
    if (::mkdir(Native(dir).constData(), 0700) != 0 && errno != EEXIST) return false;
  return PlayersAlone(place);
}

bool WriteAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// What a copy that died under the lock left in the table's folder: the next table, made as
// QSaveFile makes it, unnamed or as "<table>.XXXXXX". The lock says "opening <time>" until it
// is open, then "inode <number>", so that what is left named so is known: an empty file made
// since that time, or the file of that inode.
void RemoveNextTable(const Place& place, int lockFd) {
  char text[256];
  const ssize_t n = ::pread(lockFd, text, sizeof text - 1, 0);
  const QByteArray note(text, n > 0 ? static_cast<int>(n) : 0);
  const qlonglong value = note.mid(note.indexOf(' ') + 1).toLongLong();
  const bool opening = note.startsWith("opening "), inode = note.startsWith("inode ");
  if (!opening && !inode) return;
  const QString folder = QFileInfo(place.table).path();
  struct stat info {};
  for (const QString& name : NamesStartingWith(folder, place.name + u'.')) {
    const QByteArray path = Native(folder + u'/' + name);
    if (name.size() == place.name.size() + 7 && ::lstat(path.constData(), &info) == 0 &&
        S_ISREG(info.st_mode) &&
        (inode ? static_cast<qlonglong>(info.st_ino) == value
               : info.st_size == 0 && info.st_ctime >= value - 1))
      ::unlink(path.constData());
  }
}

// Waiting records being written whose writer is gone.
void RemoveDeadParts(const Place& place) {
  struct stat info {};
  const QString part = place.name + QStringLiteral(".scores-part-");
  for (const QString& name : NamesStartingWith(place.folder, part)) {
    const QByteArray path = Native(place.folder + u'/' + name);
    const long pid = name.mid(part.size()).section(u'-', 0, 0).toLong();
    const bool dead = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        (dead || std::time(nullptr) - info.st_mtime > kStalePartSeconds))
      ::unlink(path.constData());
  }
}

// One of the store's own files, written beside its final name as "<name>.scores-part-<pid>-
// <tag>" and renamed into place, so that what stands under that name is whole; `synced`, on
// the disk with its name before this returns.
bool WriteBeside(const Place& place, const QString& tag, const QByteArray& final,
                 const QByteArray& bytes, mode_t mode, bool synced) {
  const QByteArray part = Native(place.Own(".scores-part-") + QString::number(::getpid()) + u'-' + tag);
  const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && (!synced || ::fsync(fd) == 0);
  ok = ::close(fd) == 0 && ok && ::rename(part.constData(), final.constData()) == 0;
  if (!ok) {
    ::unlink(part.constData());
    return false;
  }
  if (!synced) return true;
  const int folder = ::open(Native(place.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = folder >= 0 && ::fsync(folder) == 0;
  if (folder >= 0) ::close(folder);
  return ok;
}

// The whole text in one write at the file's start, cut to its length and put on the disk.
bool PutInPlace(int fd, const QByteArray& text) {
  return ::pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0) == text.size() &&
         ::ftruncate(fd, text.size()) == 0 && ::fsync(fd) == 0;
}

// The table's folder takes no new file (the player's own table shared from a folder of
// root's), so the table is written over in place. A copy that dies in the middle may leave
// the new text cut short (a kill can stop a long write between pages) or, shorter than the
// old, ahead of the old one's tail. So the old text and the new are first put aside, whole and
// on the disk, as "<name>.scores-before" in the game's own folder: the old text's length on a
// line, the old text, the new. This player's next holder of the lock writes the old text back
// over what the write left, and the records that were being taken in, still waiting, are
// taken in again. When the write falls short, the old text goes back at once. `fd` is the
// table, open and locked.
bool WriteInPlace(const Place& place, int fd, const QByteArray& bytes, const FileId& seen) {
  const QByteArray before = Native(place.Own(".scores-before"));
  struct stat info {};
  if (::lstat(before.constData(), &info) == 0 || errno != ENOENT) return false;  // not put back yet
  QByteArray old;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IdOf(info) == seen &&
            info.st_size <= kMaxFileBytes;
  if (ok) {
    old.resize(info.st_size);
    ok = ::pread(fd, old.data(), static_cast<size_t>(old.size()), 0) == old.size();
  }
  ok = ok && WriteBeside(place, QStringLiteral("before"), before,
                         QByteArray::number(old.size()) + '\n' + old + bytes, 0600, true);
  if (ok) {
    ok = PutInPlace(fd, bytes);
    if (ok || PutInPlace(fd, old)) ::unlink(before.constData());
  } else {
    ::unlink(before.constData());
  }
  return ok;
}

// Whether `table` is what a write of `next` over `old` leaves when it is cut short, or the old
// text's write back after it is: the old text, then the new, then the old, each part where it
// stands in its own text (the last part empty once the file grew past the old text's end).
bool Blend(const QByteArray& table, const QByteArray& old, const QByteArray& next) {
  qsizetype at = 0;
  while (at < table.size() && at < old.size() && table[at] == old[at]) ++at;
  while (at < table.size() && at < next.size() && table[at] == next[at]) ++at;
  return table.mid(at) == old.mid(at);
}

// What a copy of this player's that died while writing the table over in place left. The old
// text goes back only over a write it cut: a table that is either text whole was written or
// never touched, and any other table is another player's save made since, which the records
// that still wait here are taken into. True when there was one, so that the table is read
// again before anything is taken in.
bool PutBackInPlace(const Place& place, int fd) {
  const QString aside = place.Own(".scores-before");
  const Read saved = ReadBounded(aside, 2 * kMaxFileBytes + 32);  // the two texts and a line
  if (saved.kind == Read::Missing) return false;
  if (saved.kind == Read::Failed) return true;
  const qsizetype line = saved.bytes.indexOf('\n');
  bool number = false;
  const qlonglong length = saved.bytes.left(line).toLongLong(&number);
  QByteArray old;
  bool cut = false;  // anything but "<length>\n<old><new>" holds no texts of ours
  if (line > 0 && number && length >= 0 && length <= saved.bytes.size() - line - 1) {
    old = saved.bytes.mid(line + 1, length);
    const QByteArray next = saved.bytes.mid(line + 1 + length);
    QByteArray table(kMaxFileBytes + 1, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, table.data(), static_cast<size_t>(table.size()), 0);
    if (n < 0) return true;
    table.resize(n);
    cut = table != old && table != next && Blend(table, old, next);
  }
  if (!cut || PutInPlace(fd, old)) ::unlink(Native(aside).constData());
  return true;
}

}  // namespace

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString UserFileName() {
  QString folder = Absolute(std::getenv("XDG_CONFIG_HOME"));
  if (folder.isEmpty() && !Home().isEmpty()) folder = Home() + QStringLiteral("/.config");
  return folder.isEmpty() ? QString() : QDir::cleanPath(folder + QStringLiteral("/QTR.ini"));
}

bool FileId::operator==(const FileId& o) const {
  const auto same = [](timespec a, timespec b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return exists == o.exists &&
         (!exists || (device == o.device && inode == o.inode && size == o.size &&
                      same(modified, o.modified) && same(changed, o.changed)));
}

FileId IdOf(const struct stat& info) {
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

FileId IdOf(const QString& path) {
  struct stat info {};
  return ::lstat(Native(path).constData(), &info) == 0 ? IdOf(info) : FileId{};
}

Place FindPlace(const QString& fileName) {
  Place place;
  if (fileName.isEmpty()) {
    place.why = QStringLiteral("no folder to keep them in (neither XDG_CONFIG_HOME nor a home "
                               "folder is an absolute path)");
    return place;
  }
  place.table = Resolve(fileName);
  const QFileInfo info(place.table);
  place.name = info.fileName();
  const QString dir = info.absolutePath();
  struct stat table {}, folder {};
  const QByteArray native = Native(place.table);
  const bool exists = ::lstat(native.constData(), &table) == 0;
  QString why;
  if (!exists && errno != ENOENT) {
    why = QStringLiteral("cannot be read: ") + ErrorText();
  } else if (exists && !S_ISREG(table.st_mode)) {
    why = QStringLiteral("is not a regular file");
  } else if (exists && table.st_size > kMaxFileBytes) {
    why = QStringLiteral("is larger than 1 MiB");
  } else if (exists && ::access(native.constData(), R_OK) != 0) {
    why = QStringLiteral("cannot be read: ") + ErrorText();
  } else if (exists && ((table.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0)) {
    why = QStringLiteral("is read-only");
  }
  if (!why.isEmpty()) {
    place.why = place.table + u' ' + why;
    return place;
  }
  if (exists) place.mode = table.st_mode & 0666;
  place.kept = true;
  place.folder = dir;
  if (::stat(Native(dir).constData(), &folder) != 0) {
    place.makeFolder = place.table == fileName;  // a link's folder is the player's to make
    place.kept = place.makeFolder;
    place.why = dir + QStringLiteral(" does not exist");
  } else if (!S_ISDIR(folder.st_mode) || ::access(Native(dir).constData(), W_OK | X_OK) != 0) {
    QString state = Absolute(std::getenv("XDG_STATE_HOME"));
    if (state.isEmpty() && !Home().isEmpty()) state = Home() + QStringLiteral("/.local/state");
    place.kept = exists && !state.isEmpty();
    place.makeFolder = place.privateFolder = true;
    place.folder = state + QStringLiteral("/quintaro/table-%1-%2")
                               .arg(static_cast<qulonglong>(table.st_dev))
                               .arg(static_cast<qulonglong>(table.st_ino));
    place.why = dir + QStringLiteral(" cannot be written to, and there is no state folder");
    if (place.kept && !PlayersAlone(place)) {
      place.kept = false;
      place.why = place.folder + QStringLiteral(" or its folder is a link, or others may change it");
    }
  }
  return place;
}

Read ReadBounded(const QString& path, qint64 limit) {
  Read read;
  const QByteArray name = Native(path);
  struct stat seen {}, opened {};
  if (::lstat(name.constData(), &seen) != 0) {
    if (errno == ENOENT) read.kind = Read::Missing;
    return read;
  }
  if (!S_ISREG(seen.st_mode) || seen.st_size > limit) return read;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return read;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == seen.st_dev &&
      opened.st_ino == seen.st_ino) {
    read.bytes.resize(limit + 1);
    qsizetype done = 0;
    for (ssize_t n; done < read.bytes.size() &&
                    (n = ::read(fd, read.bytes.data() + done, static_cast<size_t>(read.bytes.size() - done))) > 0;)
      done += n;
    read.bytes.resize(done);
    if (done <= limit) {
      read.kind = Read::Done;
      read.id = IdOf(opened);
    }
  }
  ::close(fd);
  return read;
}

QStringList NamesStartingWith(const QString& folder, const QString& prefix) {
  QStringList names;
  DIR* dir = ::opendir(Native(folder).constData());
  if (!dir) return names;
  const QByteArray stem = Native(prefix);
  while (const dirent* entry = ::readdir(dir))
    if (std::strncmp(entry->d_name, stem.constData(), static_cast<size_t>(stem.size())) == 0)
      names << QFile::decodeName(entry->d_name);
  ::closedir(dir);
  names.sort();
  return names;
}

bool WriteWaiting(const Place& place, const QString& id, const QByteArray& bytes) {
  return place.kept && EnsureFolder(place) &&
         WriteBeside(place, id, Native(place.Own(".scores-wait-") + id), bytes, place.mode, false);
}

int TryLock(const Place& place, QString* why) {
  if (!place.kept || !EnsureFolder(place)) return -1;
  const QByteArray name = Native(place.LockFile());
  struct stat seen {}, opened {};
  if (::lstat(name.constData(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
    if (why) *why = place.LockFile() + QStringLiteral(", the lock, is not a regular file");
    return -1;
  }
  const int create = place.privateFolder ? 0 : O_CREAT;
  const int fd = ::open(name.constData(), O_RDWR | create | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (why) *why = place.LockFile() + QStringLiteral(", the lock, cannot be opened: ") + ErrorText();
    return -1;
  }
  // The holder removes the lock before it lets go; a lock taken on a removed file is no lock.
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::stat(name.constData(), &seen) == 0 && seen.st_dev == opened.st_dev &&
      seen.st_ino == opened.st_ino) {
    if (!place.privateFolder) RemoveNextTable(place, fd);
    RemoveDeadParts(place);
    if (!place.privateFolder || !PutBackInPlace(place, fd)) return fd;
    Unlock(place, fd);  // what was read before the table was put back is out of date
    return -1;
  }
  ::close(fd);
  return -1;
}

void Unlock(const Place& place, int fd) {
  if (!place.privateFolder) ::unlink(Native(place.LockFile()).constData());
  ::close(fd);
}

bool ReplaceTable(const Place& place, int lockFd, const QByteArray& bytes, const FileId& seen) {
  if (bytes.size() > kMaxFileBytes) return false;  // a table this game could not read back
  if (place.privateFolder) return WriteInPlace(place, lockFd, bytes, seen);
  QSaveFile file(place.table);
  const QByteArray opening = "opening " + QByteArray::number(static_cast<qint64>(std::time(nullptr)));
  if (::ftruncate(lockFd, 0) != 0 || ::pwrite(lockFd, opening.constData(), static_cast<size_t>(opening.size()), 0) != opening.size() ||
      !file.open(QIODevice::WriteOnly))
    return false;
  // Noted in the lock, so that the next holder removes it when this copy dies now.
  struct stat made {};
  if (::fstat(file.handle(), &made) != 0 || ::ftruncate(lockFd, 0) != 0) return false;
  const QByteArray note = "inode " + QByteArray::number(static_cast<qulonglong>(made.st_ino));
  if (::pwrite(lockFd, note.constData(), static_cast<size_t>(note.size()), 0) != note.size())
    return false;  // the next table goes with `file`
  struct stat old {};
  bool ok = file.write(bytes) == bytes.size() && file.flush();
  if (ok && seen.exists && ::stat(Native(place.table).constData(), &old) == 0) {
    ok = ::fchmod(file.handle(), old.st_mode & 07777) == 0;
    if (ok && ::geteuid() == 0) ok = ::fchown(file.handle(), old.st_uid, old.st_gid) == 0;
  }
  ok = ok && ::fsync(file.handle()) == 0 && IdOf(place.table) == seen;
  if (!ok) file.cancelWriting();
  ok = file.commit() && ok;
  if (::ftruncate(lockFd, 0) != 0) {}
  return ok;
}

}  // namespace quintaro::store
