// SPDX-License-Identifier: MIT
#include "platform/table_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace quintaro::store {

namespace {

// Works out where the table file lives, then reads, locks and replaces it, giving each failure as
// text. UserFileName gives the default path, and FindPlace follows links from a path to the file
// behind them; ReadTable needs that final path, since it refuses a link. The stat data ReadTable
// takes from the open descriptor goes back into WriteTable, which compares it with the file on
// disk just before the replacement. An st_ino of 0 in that data stands for a table that did not
// exist. Neither ReadTable nor WriteTable checks that the lock from LockTable is held.
QByteArray Native(const QString& path) { return QFile::encodeName(path); }
QString Absolute(const char* path) { return path && path[0] == '/' ? QFile::decodeName(path) : QString(); }
QString Error() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Inode and device catch a file swapped for another one; size and modification time catch one
// rewritten in place.
bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Why the folder cannot take a save's new file, which QSaveFile makes beside the table.
QString FolderProblem(const QString& folder, bool linked) {
  const QByteArray name = Native(folder);
  struct stat dir {};
  if (::stat(name.constData(), &dir) != 0) {
    if (linked) return QStringLiteral("is in a folder that does not exist");
    // The second stat fills `dir` for the checks below, which would otherwise see zeros after
    // mkpath made the folder.
    if (!QDir().mkpath(folder) || ::stat(name.constData(), &dir) != 0) return QStringLiteral("is in a folder that cannot be made");
  }
  if (!S_ISDIR(dir.st_mode) || ::access(name.constData(), W_OK | X_OK) != 0)
    return QStringLiteral("is in a folder that cannot be written to");
  if (linked && dir.st_uid != ::geteuid()) return QStringLiteral("is in another user's folder");
  return {};
}

}  // namespace

QString UserFileName() {
  QString folder = Absolute(std::getenv("XDG_CONFIG_HOME"));
  QString home = Absolute(std::getenv("HOME"));
  // The password entry is asked only when HOME is unset, empty or relative: HOME=home/me counts as
  // no home at all.
  if (const passwd* user = home.isEmpty() ? ::getpwuid(::getuid()) : nullptr) home = Absolute(user->pw_dir);
  if (folder.isEmpty() && !home.isEmpty()) folder = home + QStringLiteral("/.config");
  return folder.isEmpty() ? QString() : QDir::cleanPath(folder + QStringLiteral("/QTR.ini"));
}

QString FindPlace(const QString& fileName, QString* why) {
  QString file = QFileInfo(fileName).absoluteFilePath();
  int links = 0;  // a dotfile manager's are followed to the file at their end
  // The bound ends a circular chain; what is left is then still a link, which the lstat below
  // reports as not a regular file.
  for (; QFileInfo(file).isSymLink() && links < 40; ++links) file = QFileInfo(file).symLinkTarget();
  if (!why) return file;
  const QByteArray name = Native(file);
  struct stat table {};
  if (fileName.isEmpty())
    *why = QStringLiteral("there is no folder for them (XDG_CONFIG_HOME and the home folder are not absolute paths)");
  else if (::lstat(name.constData(), &table) != 0)
    *why = errno == ENOENT ? QString() : QStringLiteral("cannot be read: ") + Error();
  else if (!S_ISREG(table.st_mode))
    *why = QStringLiteral("is not a regular file");
  else if (table.st_size > kMaxFileBytes)
    *why = QStringLiteral("is larger than 1 MiB");
  else if (::access(name.constData(), R_OK) != 0)
    *why = QStringLiteral("cannot be read: ") + Error();
  else if ((table.st_mode & 0222) == 0 || ::access(name.constData(), W_OK) != 0)  // root may write
    *why = QStringLiteral("is read-only");
  // A table that does not exist yet arrives here with an empty reason, so its folder decides. With
  // one link or more the folder is never created.
  if (why->isEmpty()) *why = FolderProblem(QFileInfo(file).absolutePath(), links > 0);
  if (!why->isEmpty() && !fileName.isEmpty()) *why = file + u' ' + *why;
  return file;
}

TableRead ReadTable(const QString& path) {
  TableRead read{false, {}, {}, path + QStringLiteral(" cannot be read as a regular file of at most 1 MiB")};
  const QByteArray name = Native(path);
  struct stat seen {};
  if (::lstat(name.constData(), &seen) != 0) read.ok = errno == ENOENT;  // a missing table is empty
  if (read.ok || !S_ISREG(seen.st_mode) || seen.st_size > kMaxFileBytes) return read;
  // Never a FIFO's wait for a writer, nor a node swapped in after the check.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  // The id comes from the descriptor, so it describes the file whose bytes are read, and it must
  // match what lstat saw.
  if (fd >= 0 && ::fstat(fd, &read.id) == 0 && read.id.st_ino == seen.st_ino && read.id.st_dev == seen.st_dev) {
    // The spare byte exposes a file that grew after the size check: filling the buffer gives done
    // = 1048577, over the limit of 1048576, and the read fails.
    read.bytes.resize(kMaxFileBytes + 1);
    qsizetype done = 0;
    ssize_t n = 0;
    while (done < read.bytes.size() && (n = ::read(fd, read.bytes.data() + done, static_cast<size_t>(read.bytes.size() - done))) > 0)
      done += n;
    read.bytes.resize(done);
    read.ok = n >= 0 && done <= kMaxFileBytes;  // never a part of the file
  }
  if (fd >= 0) ::close(fd);
  return read;
}

FileLock LockTable(const QString& file, QString* why) {
  // The lock needs a file of its own, because a save puts a new inode at the table's path and a
  // lock on the old inode would no longer guard it.
  const QString name = file + QStringLiteral(".lock");
  FileLock lock(::open(Native(name).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
  struct stat info {};
  if (lock.fd < 0)
    *why = name + QStringLiteral(" cannot be opened: ") + Error();
  else if (::fstat(lock.fd, &info) != 0 || !S_ISREG(info.st_mode))
    *why = name + QStringLiteral(" is not a regular file");
  else if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0)
    *why = errno == EWOULDBLOCK ? QStringLiteral("another copy of the game holds ") + name
                                : name + QStringLiteral(" cannot be locked: ") + Error();
  // Returned on failure too, perhaps with an open but unlocked descriptor, so callers must go by
  // `why`, which success leaves untouched.
  return lock;
}

QString WriteTable(const QString& path, const QByteArray& bytes, const TableRead& read) {
  // QSaveFile::commit() of Qt 6.4 can report success after a failed flush: the write's size,
  // the flush and the fsync are checked here, and that no one replaced the table meanwhile.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return path + QStringLiteral(" cannot be written: ") + file.errorString();
  struct stat now {};
  QString why;
  // Each step runs only if those before it succeeded, and commit comes last. An existing table's
  // permission bits are copied to the new file. A table that was missing at the read must still be
  // missing: one that has appeared differs from the zeroed id and stops the save.
  if (file.write(bytes) != bytes.size() || !file.flush())
    why = path + QStringLiteral(" cannot be written whole: ") + Error();
  else if ((read.id.st_ino != 0 && ::fchmod(file.handle(), read.id.st_mode & 07777) != 0) || ::fsync(file.handle()) != 0)
    why = path + QStringLiteral(" cannot be put on the disk: ") + Error();
  else if (::lstat(Native(path).constData(), &now) == 0 ? !Same(now, read.id) : read.id.st_ino != 0)
    why = path + QStringLiteral(" was changed by another program during the save");
  else if (!file.commit())
    why = path + QStringLiteral(" cannot be replaced: ") + file.errorString();
  return why;  // (an uncommitted QSaveFile removes what it wrote)
}

}  // namespace quintaro::store
