// SPDX-License-Identifier: MIT
// The table's file and the store's own files beside it: where they go, how they are read
// (bounded, never blocking, never through a link) and how the table is replaced.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/stat.h>

namespace quintaro::store {

// The table is a few hundred bytes; a stamp of a thousand times that is still read.
inline constexpr qint64 kMaxFileBytes = 1 << 20;

QByteArray Native(const QString& path);

// $XDG_CONFIG_HOME/QTR.ini, or ~/.config/QTR.ini; empty when nothing gives a place.
QString UserFileName();

// What tells that a file was replaced or changed, even with its size and time kept.
struct FileId {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  bool operator==(const FileId& o) const;
};
FileId IdOf(const QString& path);  // of the path itself, never through a link
FileId IdOf(const struct stat& info);

// The table, and the folder and names of the store's own files for it:
//   <folder>/<name>.scores-lock     flock()ed by the copy that merges into the table (a table
//                                   written over in place is flock()ed itself instead)
//   <folder>/<name>.scores-wait-<id> a score or a Reset waiting to be taken in
//   <folder>/<name>.scores-part-<pid>-<id> a waiting record being written
//   <folder>/<name>.scores-before   the table's old and new text while it is written over in place
// The folder is the table's own when the player may write there and the table is a regular
// file (or none yet); otherwise one of the game's under $XDG_STATE_HOME, named from the
// table's device and inode. No file of its own is ever made beside anything else.
struct Place {
  QString table;   // the file at the end of the links
  QString folder;  // of the lock and waiting files
  QString name;    // the table's file name, the stem of those files
  bool kept = false;
  bool makeFolder = false;     // the folder may still have to be made
  bool privateFolder = false;  // the game's own, 0700
  mode_t mode = 0600;       // of the waiting files: the table's own
  QString why;              // when not kept
  QString Own(const char* tag) const { return folder + u'/' + name + QLatin1StringView(tag); }
  // A table written over in place is its own lock, which every user who may write it shares.
  QString LockFile() const { return privateFolder ? table : Own(".scores-lock"); }
};
Place FindPlace(const QString& fileName);

// A regular file of at most `limit` bytes, read through one descriptor that was checked to
// be that file; `missing` when there is nothing at the path.
struct Read {
  enum Kind { Missing, Done, Failed } kind = Failed;
  QByteArray bytes;
  FileId id;
};
Read ReadBounded(const QString& path, qint64 limit = kMaxFileBytes);

// Names in `folder` that begin with `prefix`, compared as text, never as a pattern.
QStringList NamesStartingWith(const QString& folder, const QString& prefix);

// A waiting record, written beside its final name and renamed into place.
bool WriteWaiting(const Place& place, const QString& id, const QByteArray& bytes);

// The lock, or -1 when it cannot be taken now; nothing waits. Over a table written in place
// it is the table, open for writing. `why` says when it cannot be taken at all, not only now
// (not a regular file, not to be opened), so that the player is told why nothing is saved.
int TryLock(const Place& place, QString* why = nullptr);
void Unlock(const Place& place, int fd);

// Replaces the table, under the lock, only when it is still the file `seen` and every byte
// is on the disk; otherwise the old table stays as it was. A table whose folder takes no new
// file is written over in place. A text larger than kMaxFileBytes is never written.
bool ReplaceTable(const Place& place, int lockFd, const QByteArray& bytes, const FileId& seen);

}  // namespace quintaro::store
