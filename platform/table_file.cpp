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

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString Absolute(const char* path) {
  return path && path[0] == '/' ? QFile::decodeName(path) : QString();
}

QString ErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

FileId IdOf(const struct stat& info) {
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// Why the table's folder cannot take a save's new file. A missing folder of the player's own
// is made with `make`, and is no reason before.
QString FolderProblem(const QString& folder, bool linked, bool make) {
  const QByteArray name = Native(folder);
  struct stat dir {};
  if (::stat(name.constData(), &dir) != 0) {
    if (linked) return QStringLiteral("is in a folder that does not exist");
    if (!make) return {};
    if (!QDir().mkpath(folder) || ::stat(name.constData(), &dir) != 0)
      return QStringLiteral("is in a folder that cannot be made");
  }
  if (!S_ISDIR(dir.st_mode) || ::access(name.constData(), W_OK | X_OK) != 0)
    return QStringLiteral("is in a folder that cannot be written to");
  if (linked && dir.st_uid != ::geteuid()) return QStringLiteral("is in another user's folder");
  return {};
}

}  // namespace

QString UserFileName() {
  QString folder = Absolute(std::getenv("XDG_CONFIG_HOME"));
  if (folder.isEmpty()) {
    QString home = Absolute(std::getenv("HOME"));
    if (home.isEmpty()) {
      const passwd* user = ::getpwuid(::getuid());
      home = Absolute(user ? user->pw_dir : nullptr);
    }
    if (!home.isEmpty()) folder = home + QStringLiteral("/.config");
  }
  return folder.isEmpty() ? QString() : QDir::cleanPath(folder + QStringLiteral("/QTR.ini"));
}

bool FileId::operator==(const FileId& o) const {
  return exists == o.exists &&
         (!exists || (device == o.device && inode == o.inode && size == o.size &&
                      modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec));
}

TablePlace FindPlace(const QString& fileName, bool make) {
  TablePlace place;
  if (fileName.isEmpty()) {
    place.why = QStringLiteral("there is no folder to keep them in (neither XDG_CONFIG_HOME nor "
                               "the home folder is an absolute path)");
    return place;
  }
  // A link (a dotfile manager's) is followed, and the file at its end is the table.
  place.file = QFileInfo(fileName).absoluteFilePath();
  bool linked = false;
  for (int hop = 0; QFileInfo(place.file).isSymLink(); ++hop) {
    if (hop == 40) {
      place.why = place.file + QStringLiteral(" is a loop of links");
      return place;
    }
    place.file = QFileInfo(place.file).symLinkTarget();
    linked = true;
  }
  const QByteArray file = Native(place.file);
  const QString folder = QFileInfo(place.file).absolutePath();
  struct stat table {};
  const bool exists = ::lstat(file.constData(), &table) == 0;
  QString why;
  if (!exists && errno != ENOENT)
    why = QStringLiteral("cannot be read: ") + ErrorText();
  else if (exists && !S_ISREG(table.st_mode))
    why = QStringLiteral("is not a regular file");
  else if (exists && table.st_size > kMaxFileBytes)
    why = QStringLiteral("is larger than 1 MiB");
  else if (exists && ::access(file.constData(), R_OK) != 0)
    why = QStringLiteral("cannot be read: ") + ErrorText();
  else if (exists && ((table.st_mode & 0222) == 0 || ::access(file.constData(), W_OK) != 0))
    why = QStringLiteral("is read-only");
  if (why.isEmpty()) why = FolderProblem(folder, linked, make);
  if (!why.isEmpty()) place.why = place.file + u' ' + why;
  return place;
}

TableRead ReadTable(const QString& path) {
  TableRead read;
  const QByteArray name = Native(path);
  struct stat seen {}, opened {};
  if (::lstat(name.constData(), &seen) != 0) {
    read.ok = errno == ENOENT;
    read.why = path + QStringLiteral(" cannot be read: ") + ErrorText();
    return read;
  }
  read.why = path + QStringLiteral(" is not a regular file of at most 1 MiB");
  if (!S_ISREG(seen.st_mode) || seen.st_size > kMaxFileBytes) return read;
  // Never a FIFO's wait for a writer, nor a device swapped in after the check.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    read.why = path + QStringLiteral(" cannot be read: ") + ErrorText();
    return read;
  }
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == seen.st_ino &&
      opened.st_dev == seen.st_dev) {
    read.bytes.resize(kMaxFileBytes + 1);
    qsizetype done = 0;
    for (ssize_t n; done < read.bytes.size() &&
                    (n = ::read(fd, read.bytes.data() + done, static_cast<size_t>(read.bytes.size() - done))) > 0;)
      done += n;
    read.bytes.resize(done);
    read.ok = done <= kMaxFileBytes;
    read.id = IdOf(opened);
  }
  ::close(fd);
  if (read.ok) read.why.clear();
  return read;
}

TableLock::TableLock(const TablePlace& place) {
  const QByteArray name = Native(place.LockFile());
  m_fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  struct stat info {};
  if (m_fd < 0)
    m_why = place.LockFile() + QStringLiteral(" cannot be opened: ") + ErrorText();
  else if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
    m_why = place.LockFile() + QStringLiteral(" is not a regular file");
  else if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
    m_why = errno == EWOULDBLOCK ? QStringLiteral("another copy of the game holds ") + place.LockFile()
                                 : place.LockFile() + QStringLiteral(" cannot be locked: ") + ErrorText();
  if (!m_why.isEmpty() && m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

TableLock::~TableLock() {
  if (m_fd >= 0) ::close(m_fd);  // the lock goes with its descriptor
}

QString WriteTable(const QString& path, const QByteArray& bytes, const FileId& seen) {
  // QSaveFile::commit() of Qt 6.4 can report success after a failed flush, so each step is
  // checked here: the write's size, the flush, the fsync, and that no one replaced the table.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return path + QStringLiteral(" cannot be written: ") + file.errorString();
  struct stat old {};
  bool ok = file.write(bytes) == bytes.size() && file.flush();
  QString why = ok ? QString() : path + QStringLiteral(" cannot be written whole: ") + file.errorString();
  if (ok && seen.exists && ::stat(Native(path).constData(), &old) == 0)
    ok = ::fchmod(file.handle(), old.st_mode & 07777) == 0;  // the player's own mode stays
  if (ok && ::fsync(file.handle()) != 0) {
    ok = false;
    why = path + QStringLiteral(" cannot be put on the disk: ") + ErrorText();
  }
  struct stat now {};
  const FileId current = ::lstat(Native(path).constData(), &now) == 0 ? IdOf(now) : FileId{};
  if (ok && !(current == seen)) {
    ok = false;
    why = path + QStringLiteral(" was changed by another program during the save");
  }
  if (!ok) {
    file.cancelWriting();
    return why.isEmpty() ? path + QStringLiteral(" cannot be written") : why;
  }
  return file.commit() ? QString() : path + QStringLiteral(" cannot be replaced: ") + file.errorString();
}

}  // namespace quintaro::store
