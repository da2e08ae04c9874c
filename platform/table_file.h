// SPDX-License-Identifier: MIT
// The table's file on disk: where it is, whether it can be kept there, how it is read (one
// bounded read of a regular file), locked (a lock file beside it) and replaced whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace quintaro::store {

// The table is a few hundred bytes; a stamp of a thousand times that is still read.
inline constexpr qint64 kMaxFileBytes = 1 << 20;

// $XDG_CONFIG_HOME/QTR.ini, or ~/.config/QTR.ini; empty when nothing gives a place.
QString UserFileName();

// What tells that the table was replaced or changed since it was read.
struct FileId {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileId& o) const;
};

// Where the table is kept: the file at the end of any links from the name given, and why it
// cannot be kept there (empty when it can). With `make`, a missing folder of the player's own
// (not one a link leads to) is made.
struct TablePlace {
  QString file;
  QString why;
  QString LockFile() const { return file + QStringLiteral(".lock"); }
};
TablePlace FindPlace(const QString& fileName, bool make);

struct TableRead {
  bool ok = false;  // a missing file reads as empty text
  QByteArray bytes;
  FileId id;
  QString why;  // when not ok
};
TableRead ReadTable(const QString& file);

// The lock file flock()ed without waiting; released when the object goes.
class TableLock {
 public:
  explicit TableLock(const TablePlace& place);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
  bool Held() const { return m_fd >= 0; }
  const QString& Why() const { return m_why; }  // when not held

 private:
  int m_fd = -1;
  QString m_why;
};

// Replaces the table with `bytes` when every byte is on the disk and the file is still the
// one `seen` when it was read; otherwise the old table stays as it was. Empty when done,
// else why not.
QString WriteTable(const QString& file, const QByteArray& bytes, const FileId& seen);

}  // namespace quintaro::store
