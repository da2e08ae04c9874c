// SPDX-License-Identifier: MIT
// The table's file: where it is and whether it can be kept there, one bounded read of it, its
// lock file, and its replacement whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quintaro::store {

inline constexpr qint64 kMaxFileBytes = 1 << 20;  // a table is a few hundred bytes

// $XDG_CONFIG_HOME/QTR.ini, or ~/.config/QTR.ini; empty when nothing gives a place.
QString UserFileName();

// The file at the end of any links from `fileName`. With `why`, also why the table cannot be
// kept there (left empty when it can), once a missing folder of the player's own is made.
QString FindPlace(const QString& fileName, QString* why = nullptr);

// A regular file of at most kMaxFileBytes; a missing one reads as empty. `id` tells whether
// it was replaced or changed since.
struct TableRead {
  bool ok = false;
  QByteArray bytes;
  struct stat id {};
  QString why;
};
TableRead ReadTable(const QString& file);

// `file`.lock flock()ed without waiting, held while the object lives; `why` set when it cannot
// be taken now.
struct FileLock {
  explicit FileLock(int descriptor) : fd(descriptor) {}
  FileLock(FileLock&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  ~FileLock() { if (fd >= 0) ::close(fd); }  // the lock goes with its descriptor
  int fd;
};
FileLock LockTable(const QString& file, QString* why);

// Replaces the table when every byte is on the disk and it is still the file `read` read;
// otherwise it stays as it was. Empty when done, else why not.
QString WriteTable(const QString& file, const QByteArray& bytes, const TableRead& read);

}  // namespace quintaro::store
