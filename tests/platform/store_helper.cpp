// SPDX-License-Identifier: MIT
// The other copy of the game in the platform tests: it saves, records, holds the lock, or
// plays a settings fault through in a file system of its own, and reports on its output.
//
//   store_helper save-loop <file> <first generation> <padding>
//   store_helper record <file> <seed> <index> <processes> <count>
//   store_helper hold-lock <file>
//   store_helper full-tmpfs <dir> | readonly-tmpfs <dir>       (exit 77: not possible here)
//   store_helper file-size-limit <dir> | no-permission <dir>
//   store_helper play <file, or - for the user's own> <total>
//   store_helper hold-update <file> <total>
//   store_helper where <uid to become, or -> (reports the user's file)
//   store_helper unwritable-folder <dir>                      (exit 77: not possible here)
//   store_helper shared-two-players <dir>                     (exit 77: not possible here)
//   store_helper shared-put-back <dir>                        (exit 77: not possible here)
//   store_helper shared-state-folder <dir>                    (exit 77: not possible here)
//   store_helper oversized-table <dir>
//   store_helper save-waiting <file>
//   store_helper as <uid> <state folder> <mode> <arguments>   (the mode as that player)
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <numeric>
#include <random>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "platform/store_files.h"
#include "store_fixtures.h"

namespace quintaro::testing {
namespace {

constexpr int kUnsupported = 77;
constexpr gid_t kPlayers = 65534;  // the group the players of a shared table are in

void Report(const std::string& line) {
  const std::string text = line + "\n";
  // Unbuffered, so that a line reported is a line the test sees even after a SIGKILL.
  if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) std::_Exit(2);
}

int Fail(const std::string& why) {
  Report("FAIL " + why);
  return 1;
}

std::vector<std::int16_t> TotalsFor(unsigned seed, int index, int processes, int count) {
  std::vector<std::int16_t> all(static_cast<std::size_t>(processes * count));
  std::iota(all.begin(), all.end(), std::int16_t(1));
  std::shuffle(all.begin(), all.end(), std::mt19937(seed));
  std::vector<std::int16_t> mine;
  for (std::size_t i = static_cast<std::size_t>(index); i < all.size();
       i += static_cast<std::size_t>(processes))
    mine.push_back(all[i]);
  return mine;
}

int SaveLoop(const QString& file, long first, std::size_t padding) {
  QSettingsStore store(file);
  for (long g = first;; ++g) {
    {
      const StoreUpdate update(store);
      SaveHighScores(GenerationTable(g, padding), store);
    }
    Report(std::to_string(g));
  }
}

// One copy of the game finishing rounds: it loads its table once, as at start-up, then
// offers each total as the end of a game does.
int Record(const QString& file, unsigned seed, int index, int processes, int count) {
  QSettingsStore store(file);
  FixedClock clock;
  HighScoreTable table;
  LoadHighScores(table, store);
  char go = 0;
  if (::read(STDIN_FILENO, &go, 1) != 1) return Fail("no start signal");
  for (const std::int16_t total : TotalsFor(seed, index, processes, count)) {
    const int rank = RecordRoundScore(table, store, clock, total);
    Report(std::to_string(total) + " " + std::to_string(rank));
  }
  return 0;
}

// The lock as another copy of the game holds it while it merges.
int TakeLock(const QSettingsStore& store) {
  const int fd = ::open(QFile::encodeName(store.LockFileName()).constData(), O_RDWR | O_CREAT, 0600);
  return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? fd : -1;
}

int HoldLock(const QString& file) {
  QSettingsStore store(file);
  if (TakeLock(store) < 0) return Fail("cannot take the lock");
  Report("locked");
  for (;;) ::pause();
}

std::string Describe(const HighScoreTable& table) {
  std::string text;
  for (const HighScoreEntry& entry : table.entries)
    text += std::to_string(entry.score) + "/" + std::to_string(entry.stamp.size()) + " ";
  return text;
}

// One session of the game: the table loaded at start-up, one round recorded, the end of the
// program (where the store tries once more to save what waits).
int Play(const QString& file, std::int16_t total) {
  {
    std::unique_ptr<QSettingsStore> store =
        file == QStringLiteral("-") ? std::make_unique<QSettingsStore>()
                                    : std::make_unique<QSettingsStore>(file);
    HighScoreTable table;
    LoadHighScores(table, *store);
    Report("loaded " + Describe(table));
    Report("rank " + std::to_string(RecordRoundScore(table, *store, FixedClock{}, total)));
  }
  Report("ended");
  return 0;
}

// A copy of the game that holds the lock, has read the table and written its score, and
// waits to end its update and let go of the lock until told to go on.
int HoldUpdate(const QString& file, std::int16_t total) {
  QSettingsStore store(file);
  HighScoreTable table;
  const int lock = TakeLock(store);
  if (lock < 0) return Fail("cannot take the lock");
  {
    const StoreUpdate update(store);
    LoadHighScores(table, store);
    OfferScore(table, HighScoreEntry{total, "held"});
    SaveHighScores(table, store);
    Report("ready");
    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1) return Fail("no signal to go on");
  }
  ::close(lock);
  if (!store.SaveWaiting(std::chrono::seconds(5))) return Fail("the score still waits");
  Report("ended");
  return 0;
}

// The next session of a player whose scores wait: they are taken in.
int SaveWaiting(const QString& file) {
  QSettingsStore store(file);
  if (!store.SaveWaiting(std::chrono::seconds(10))) return Fail("the scores still wait");
  Report("saved");
  return 0;
}

int Where(const std::string& uid) {
  if (uid != "-" && ::setuid(static_cast<uid_t>(std::stoul(uid))) != 0) return Fail("setuid");
  QSettingsStore store;
  if (store.FileName().isEmpty()) {  // the game plays on, and says why nothing is kept
    HighScoreTable table;
    LoadHighScores(table, store);
  }
  Report("file " + store.FileName().toStdString());
  return 0;
}

// A mount namespace of this process alone, so that its file systems vanish with it; a user
// namespace as well when not root.
bool EnterPrivateMounts() {
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
  } else {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    const auto put = [](const char* path, const std::string& text) {
      const int fd = ::open(path, O_WRONLY);
      const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                     static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool MountTmpfs(const QString& dir, const char* options) {
  return EnterPrivateMounts() &&
         ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options) == 0;
}

HighScoreTable LongStampTable(std::size_t stampBytes) {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(100 - rank),
                               std::string(stampBytes, static_cast<char>('k' + rank))};
  return table;
}

bool NoLitter(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("*.scores-*")},
                             QDir::Files | QDir::Hidden | QDir::System)
      .isEmpty();
}


// Grows the filler until the file system refuses another byte.
void FillUp(const QString& filler) {
  QFile file(filler);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  const QByteArray block(512, 'f');
  while (file.write(block) == block.size() && file.flush()) {}
  file.close();
}

// Saves that run out of room, from no room at all to enough: each leaves the file as the
// table it held or as the table with the new score, and never anything else.
int FullTmpfs(const QString& dir) {
  if (!MountTmpfs(dir, "size=64k,mode=0755")) return kUnsupported;
  const QString file = dir + QStringLiteral("/QTR.ini");
  const QString filler = dir + QStringLiteral("/filler");
  HighScoreTable stored = LongStampTable(900);  // about two pages
  SaveThrough(file, stored);
  if (!(LoadThrough(file) == stored)) return Fail("the first save did not land");
  int kept = 0, saved = 0;
  for (int freePages = 0; freePages <= 8; ++freePages) {
    FillUp(filler);
    const qint64 full = QFileInfo(filler).size();
    QFile(filler).resize(std::max<qint64>(0, full - freePages * 4096));
    const std::int16_t total = static_cast<std::int16_t>(200 + freePages);
    QSettingsStore store(file);
    HighScoreTable table;
    LoadHighScores(table, store);
    if (!(table == stored)) return Fail("the table did not load before the save");
    if (RecordRoundScore(table, store, FixedClock{}, total) != 1) return Fail("rank");
    // The store's thread saves when it can: what it can do in this much room is done first.
    store.SaveWaiting(std::chrono::milliseconds(500));
    const HighScoreTable after = LoadThrough(file);
    if (after == stored) {
      ++kept;
    } else if (after == AfterRecording(stored, total)) {
      ++saved;
      stored = after;
    } else {
      return Fail("a save with " + std::to_string(freePages) + " free pages damaged the file: " +
                  Describe(after));
    }
  }
  QFile::remove(filler);
  if (!QSettingsStore(file).SaveWaiting(std::chrono::seconds(5)))  // with room, what waits is saved
    return Fail("the waiting scores were not taken in");
  if (!(LoadThrough(file) == stored)) return Fail("a waiting score was lost");
  if (!NoLitter(dir)) return Fail("a failed save left files behind");
  Report("kept " + std::to_string(kept) + " saved " + std::to_string(saved));
  return kept > 0 && saved > 0 ? 0 : Fail("the sweep never crossed from full to room");
}

// A file system that turned read-only under a good table: it still loads, the game still
// plays and records, and the file is never touched.
int ReadOnlyTmpfs(const QString& dir) {
  if (!MountTmpfs(dir, "size=64k,mode=0755")) return kUnsupported;
  const QString file = dir + QStringLiteral("/QTR.ini");
  const HighScoreTable stored = LongStampTable(40);
  SaveThrough(file, stored);
  if (::mount(nullptr, QFile::encodeName(dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
              nullptr) != 0)
    return kUnsupported;
  const QByteArray bytes = FileBytes(file);
  QSettingsStore store(file);
  HighScoreTable table;
  LoadHighScores(table, store);
  if (!(table == stored)) return Fail("the table did not load");
  if (RecordRoundScore(table, store, FixedClock{}, 500) != 1) return Fail("rank");
  if (!(table == AfterRecording(stored, 500))) return Fail("the table in memory");
  ResetHighScores(table, store);
  if (FileBytes(file) != bytes || !(LoadThrough(file) == stored)) return Fail("file changed");
  Report("read-only file system kept the table");
  return 0;
}

// A file size limit stands in for a full disk where no file system can be mounted: every
// limit from nothing to more than enough. Under it the table's file is left as it was or
// holds the new score, and never anything else; once the limit is lifted the score that
// waited is saved. Between two of them a second store in this same process saves a score of
// its own, which the first store must never put back a stale table over.
int FileSizeLimit(const QString& dir) {
  const QString file = dir + QStringLiteral("/QTR.ini");
  HighScoreTable stored = LongStampTable(20);
  SaveThrough(file, stored);
  const qint64 size = QFileInfo(file).size();
  QSettingsStore limited(file);
  HighScoreTable table;
  LoadHighScores(table, limited);
  int kept = 0, saved = 0;
  for (rlim_t limit = 0; limit < static_cast<rlim_t>(size) + 120; limit += 7) {
    rlimit bound{};
    ::getrlimit(RLIMIT_FSIZE, &bound);
    const rlim_t unlimited = bound.rlim_cur;
    bound.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &bound);
    const std::int16_t total = static_cast<std::int16_t>(stored.Rank(1).score + 1);
    RecordRoundScore(table, limited, FixedClock{}, total);
    limited.SaveWaiting(std::chrono::milliseconds(300));  // its tries under the limit
    const QByteArray bytes = FileBytes(file);
    bound.rlim_cur = unlimited;
    ::setrlimit(RLIMIT_FSIZE, &bound);
    const HighScoreTable alone = TableOfBytes(bytes);

    if (alone == stored) {
      ++kept;
    } else if (alone == AfterRecording(stored, total)) {
      ++saved;
    } else {
      return Fail("a save under a limit of " + std::to_string(limit) + " damaged the file");
    }
    if (!limited.SaveWaiting(std::chrono::seconds(5))) return Fail("the score still waits");
    stored = AfterRecording(stored, total);
    if (!(LoadThrough(file) == stored)) return Fail("the waiting score was lost");
    {
      QSettingsStore other(file);
      HighScoreTable theirs;
      LoadHighScores(theirs, other);
      const std::int16_t best = static_cast<std::int16_t>(stored.Rank(1).score + 1);
      RecordRoundScore(theirs, other, FixedClock{}, best);
      stored = AfterRecording(stored, best);
    }
    if (!(LoadThrough(file) == stored)) return Fail("the other store's save was lost");
  }
  if (!NoLitter(dir)) return Fail("a failed save left files behind");
  Report("kept " + std::to_string(kept) + " saved " + std::to_string(saved));
  return kept > 0 && saved > 0 ? 0 : Fail("the sweep never crossed from full to room");
}

// Permissions, which root ignores: as root the helper sets the files up, then gives up root
// for the unprivileged "nobody" before touching them through the store.
//   ro/       a good table in a directory and file nobody may write
//   sealed/   a table nobody may read, in a directory anybody may write
int NoPermission(const QString& dir) {
  const QString roFile = dir + QStringLiteral("/ro/QTR.ini");
  const QString sealedFile = dir + QStringLiteral("/sealed/QTR.ini");
  QDir().mkpath(dir + QStringLiteral("/ro"));
  QDir().mkpath(dir + QStringLiteral("/sealed"));
  const HighScoreTable stored = LongStampTable(30);
  SaveThrough(roFile, stored);
  SaveThrough(sealedFile, stored);
  const QByteArray sealedBytes = FileBytes(sealedFile);
  ::chmod(QFile::encodeName(roFile).constData(), 0444);
  ::chmod(QFile::encodeName(dir + QStringLiteral("/ro")).constData(), 0555);
  ::chmod(QFile::encodeName(sealedFile).constData(), 0000);
  ::chmod(QFile::encodeName(dir + QStringLiteral("/sealed")).constData(), 0777);
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
    return Fail("cannot give up root");

  struct stat before {}, after {};
  {
    const QByteArray bytes = FileBytes(roFile);
    QSettingsStore store(roFile);
    HighScoreTable table;
    LoadHighScores(table, store);
    if (!(table == stored)) return Fail("the read-only table did not load");
    if (RecordRoundScore(table, store, FixedClock{}, 500) != 1) return Fail("rank");
    ResetHighScores(table, store);
    if (FileBytes(roFile) != bytes || !(LoadThrough(roFile) == stored))
      return Fail("the read-only file changed");
  }
  {
    ::stat(QFile::encodeName(sealedFile).constData(), &before);
    QSettingsStore store(sealedFile);
    HighScoreTable table = LongStampTable(3);
    LoadHighScores(table, store);
    if (!(table == LongStampTable(3))) return Fail("an unreadable file changed the table");
    if (RecordRoundScore(table, store, FixedClock{}, 500) != 1) return Fail("rank");
    ResetHighScores(table, store);
    ::stat(QFile::encodeName(sealedFile).constData(), &after);
    if (before.st_ino != after.st_ino || before.st_size != after.st_size ||
        before.st_mtim.tv_nsec != after.st_mtim.tv_nsec || after.st_size != sealedBytes.size())
      return Fail("the unreadable file was saved over");
  }
  Report("permissions kept both tables");
  return 0;
}

// The shared score file: QTR.ini a link to the player's own file in a folder of root's that
// the player may not write to. As root the helper sets it up, then plays as "nobody": the
// score is written into the shared file itself and nothing waits; under a file size limit
// the shared file is left byte for byte and the score waits until there is room; nothing is
// ever made (or made and removed) beside the shared file.
int UnwritableFolder(const QString& dir) {
  if (::geteuid() != 0) return kUnsupported;
  const QString shared = dir + QStringLiteral("/shared"), config = dir + QStringLiteral("/config"),
                state = dir + QStringLiteral("/state");
  const QString file = config + QStringLiteral("/QTR.ini"), target = shared + QStringLiteral("/scores.ini");
  QDir().mkpath(shared);
  QDir().mkpath(config);
  QDir().mkpath(state);
  HighScoreTable stored = LongStampTable(10);
  SaveThrough(target, stored);
  QFile::link(QStringLiteral("../shared/scores.ini"), file);
  for (const QString& path : {target, config, state})
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) return Fail("chown");
  ::chmod(QFile::encodeName(shared).constData(), 0755);
  ::setenv("XDG_STATE_HOME", QFile::encodeName(state).constData(), 1);
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) return Fail("cannot give up root");
  const QStringList before = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
  struct stat folderBefore {}, folderAfter {};
  ::stat(QFile::encodeName(shared).constData(), &folderBefore);
  const auto waiting = [&] {
    QStringList names;
    for (const QString& table : QDir(state + QStringLiteral("/quintaro")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      for (const QString& name : QDir(state + QStringLiteral("/quintaro/") + table).entryList(QDir::Files | QDir::Hidden))
        if (name.contains(QStringLiteral(".scores-wait-"))) names << name;
    return names;
  };
  {
    QSettingsStore store(file);
    HighScoreTable table;
    LoadHighScores(table, store);
    if (!(table == stored)) return Fail("the shared table did not load");
    if (RecordRoundScore(table, store, FixedClock{}, 500) != 1) return Fail("rank");
  }
  stored = AfterRecording(stored, 500);
  if (!(TableOfBytes(FileBytes(target)) == stored)) return Fail("the shared file does not hold the score");
  if (!waiting().isEmpty()) return Fail("the saved score still waits in the state folder");
  {
    const QByteArray bytes = FileBytes(target);
    QSettingsStore store(file);
    HighScoreTable table;
    LoadHighScores(table, store);
    rlimit bound{};
    ::getrlimit(RLIMIT_FSIZE, &bound);
    const rlim_t unlimited = bound.rlim_cur;
    bound.rlim_cur = 16;  // far less than the table: its one write falls short
    ::setrlimit(RLIMIT_FSIZE, &bound);
    RecordRoundScore(table, store, FixedClock{}, 501);
    const bool savedUnderLimit = store.SaveWaiting(std::chrono::milliseconds(300));
    bound.rlim_cur = unlimited;
    ::setrlimit(RLIMIT_FSIZE, &bound);
    if (savedUnderLimit) return Fail("a save past the file size limit was taken as done");
    if (FileBytes(target) != bytes) return Fail("a write cut short changed the shared file");
    if (!store.SaveWaiting(std::chrono::seconds(5))) return Fail("the score still waits with room");
  }
  stored = AfterRecording(stored, 501);
  if (!(TableOfBytes(FileBytes(target)) == stored)) return Fail("the waiting score was not written");
  if (!(LoadThrough(file) == stored)) return Fail("the score was lost");
  if (!waiting().isEmpty()) return Fail("a saved score still waits in the state folder");
  ::stat(QFile::encodeName(shared).constData(), &folderAfter);
  if (QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System) != before ||
      folderAfter.st_mtim.tv_sec != folderBefore.st_mtim.tv_sec ||
      folderAfter.st_mtim.tv_nsec != folderBefore.st_mtim.tv_nsec)
    return Fail("something was made beside the shared table");
  struct stat info {};
  if (::stat(QFile::encodeName(state + QStringLiteral("/quintaro")).constData(), &info) != 0 ||
      (info.st_mode & 0777) != 0700)
    return Fail("the game's own state folder is not private");

  // A copy that died in the middle of writing the table over: its old and new text put aside,
  // the first half of the new one written over the old, the score it was taking in still
  // waiting. The next copy puts the old text back and takes the score in: nothing is lost.
  const QStringList tables = QDir(state + QStringLiteral("/quintaro")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (tables.size() != 1) return Fail("not one folder of the game's own for the table");
  const QString own = state + QStringLiteral("/quintaro/") + tables.front() + QStringLiteral("/scores.ini");
  {
    const int lock = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return Fail("cannot hold the lock");
    const QByteArray bytes = FileBytes(target);
    {
      QSettingsStore store(file);
      HighScoreTable table;
      LoadHighScores(table, store);
      RecordRoundScore(table, store, FixedClock{}, 499);
    }  // the score waits: the lock is held
    const QByteArray next(bytes.size() + 40, '#');  // no table of its own: the old one lost
    if (!WriteFileBytes(own + QStringLiteral(".scores-before"), QByteArray::number(bytes.size()) + '\n' + bytes + next))
      return Fail("aside");
    if (::pwrite(lock, next.constData(), static_cast<size_t>(bytes.size() / 2), 0) != bytes.size() / 2)
      return Fail("cut");
    ::close(lock);  // dies holding it
  }
  stored = AfterRecording(stored, 499);
  {
    QSettingsStore store(file);
    if (!store.SaveWaiting(std::chrono::seconds(5))) return Fail("the score still waits after a cut write");
  }
  if (!(TableOfBytes(FileBytes(target)) == stored))
    return Fail("a table cut in the middle of its write lost entries");
  if (QFileInfo::exists(own + QStringLiteral(".scores-before"))) return Fail("the old text still stands aside");
  if (!waiting().isEmpty()) return Fail("a saved score still waits after a cut write");
  Report("the shared table was written in place");
  return 0;
}

// The shared score file as a machine keeps it: scores.ini in a folder of root's that no player
// may write to, the file itself root's and the players' group's, 0664; QTR.ini a link to it.
// Made as root.
struct Shared {
  QString target, link;
};
Shared MakeShared(const QString& dir, const QByteArray& text) {
  const Shared shared{dir + QStringLiteral("/shared/scores.ini"), dir + QStringLiteral("/config/QTR.ini")};
  QDir().mkpath(dir + QStringLiteral("/shared"));
  QDir().mkpath(dir + QStringLiteral("/config"));
  WriteFileBytes(shared.target, text);
  if (::chown(QFile::encodeName(shared.target).constData(), 0, kPlayers) != 0) return {};
  ::chmod(QFile::encodeName(shared.target).constData(), 0664);
  QFile::link(QStringLiteral("../shared/scores.ini"), shared.link);
  return shared;
}

// A player's own XDG_STATE_HOME, made as root.
QString StateOf(const QString& dir, uid_t uid) {
  const QString state = dir + QStringLiteral("/state-") + QString::number(uid);
  QDir().mkpath(state);
  if (::chown(QFile::encodeName(state).constData(), uid, kPlayers) != 0) return {};
  ::chmod(QFile::encodeName(state).constData(), 0700);
  return state;
}

// This helper again, in `mode` as the player `uid` with the state folder `state`.
std::unique_ptr<ChildProcess> As(uid_t uid, const QString& state, std::vector<std::string> mode,
                                 const std::string& errorFile = {}) {
  std::vector<std::string> args{QCoreApplication::applicationFilePath().toStdString(), "as",
                                std::to_string(uid), state.toStdString()};
  args.insert(args.end(), mode.begin(), mode.end());
  return std::make_unique<ChildProcess>(args, nullptr, errorFile);
}

QStringList WaitingIn(const QString& state) {
  QStringList names;
  const QString game = state + QStringLiteral("/quintaro");
  for (const QString& table : QDir(game).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& name : QDir(game + u'/' + table).entryList(QDir::Files | QDir::Hidden))
      if (name.contains(QStringLiteral(".scores-wait-"))) names << name;
  return names;
}

// Two players record rounds at the same moment through their links to one shared table, each
// with a state folder of their own: every user who may write the table shares its lock, so no
// score is lost; the table ends as the best five of everything recorded. Each burst deals the
// totals out anew on an empty table, so that a lost score has many chances to show.
int SharedTwoPlayers(const QString& dir) {
  if (::geteuid() != 0) return kUnsupported;
  constexpr int kBursts = 16, kEach = 201;
  const Shared shared = MakeShared(dir, {});
  const std::vector<uid_t> players{65534, 65533};
  std::vector<QString> states;
  for (const uid_t player : players) states.push_back(StateOf(dir, player));
  for (int burst = 0; burst < kBursts; ++burst) {
    if (::truncate(QFile::encodeName(shared.target).constData(), 0) != 0) return Fail("truncate");
    std::vector<std::unique_ptr<ChildProcess>> copies;
    for (std::size_t i = 0; i < players.size(); ++i)
      copies.push_back(As(players[i], states[i], {"record", shared.link.toStdString(), std::to_string(burst),
                                                  std::to_string(i), "2", std::to_string(kEach)}));
    for (auto& copy : copies) copy->Send('g');  // both start together
    for (auto& copy : copies) {
      for (const std::string& line : copy->ReadAllLines())
        if (line.starts_with("FAIL")) return Fail(line);
      if (!copy->ExitedWith(0)) return Fail("a player's copy failed");
    }
    // What still waits in a player's own folder is that player's next session's to take in.
    for (std::size_t i = 0; i < players.size(); ++i)
      if (!As(players[i], states[i], {"save-waiting", shared.link.toStdString()})->ExitedWith(0))
        return Fail("a player's waiting scores were not taken in");
    for (const QString& state : states)
      if (!WaitingIn(state).isEmpty()) return Fail("a score still waits in a player's folder");
    const HighScoreTable table = TableOfBytes(FileBytes(shared.target));
    for (int rank = 1; rank <= kHighScoreRanks; ++rank)
      if (table.Rank(rank).score != 2 * kEach + 1 - rank)
        return Fail("burst " + std::to_string(burst) + " lost a score: the shared table holds " +
                    Describe(table));
  }
  Report(std::to_string(kBursts) + " bursts of " + std::to_string(2 * kEach) +
         " rounds by two players, no score lost");
  return 0;
}

// The text a table is saved as.
QByteArray TextOf(const HighScoreTable& table) {
  QTemporaryDir scratch;
  const QString file = scratch.filePath(QStringLiteral("QTR.ini"));
  SaveThrough(file, table);
  return FileBytes(file);
}

// A player's copy died while it wrote the shared table over in place: its old and new text
// stand aside in the player's own folder, and the score it was taking in still waits. When the
// player's next copy holds the lock, the table may be the two texts blended by the cut write,
// either of them whole, or another player's save made since: only a blend has the old text
// written back, and no score of either player is lost.
int SharedPutBack(const QString& dir) {
  if (::geteuid() != 0) return kUnsupported;
  const QByteArray longText = TextOf(LongStampTable(30)), shortText = TextOf(LongStampTable(12));
  using Table = std::function<QByteArray(const QByteArray& old, const QByteArray& next)>;
  struct Case {
    const char* what;
    bool grows;  // the new text is the longer one
    Table table;
    bool putBack;
    bool otherSaves = false;  // the other player's copy saves a round over `table` first
  };
  const std::vector<Case> cases{
      {"another player's save since", false, [](auto& o, auto&) { return o; }, false, true},
      {"the new text cut short over the old", false,
       [](auto& o, auto& n) { return n.left(n.size() / 2) + o.mid(n.size() / 2); }, true},
      {"the new text whole, not cut to its length", false,
       [](auto& o, auto& n) { return n + o.mid(n.size()); }, true},
      {"the old text cut short going back", false,
       [](auto& o, auto& n) { return o.left(n.size() / 4) + n.mid(n.size() / 4, n.size() / 4) + o.mid(n.size() / 2); },
       true},
      {"the new text cut short past the old one's end", true,
       [](auto& o, auto& n) { return n.left((o.size() + n.size()) / 2); }, true},
      {"the old text whole", false, [](auto& o, auto&) { return o; }, false},
      {"the new text whole", false, [](auto&, auto& n) { return n; }, false},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& test = cases[c];
    const std::string what = test.what;
    const QByteArray& old = test.grows ? shortText : longText;
    const QByteArray& next = test.grows ? longText : shortText;
    const QString place = dir + QStringLiteral("/case") + QString::number(c);
    const Shared shared = MakeShared(place, old);
    const QString mine = StateOf(place, 65534), theirs = StateOf(place, 65533);
    const std::string link = shared.link.toStdString();
    // The dying copy: it holds the lock while its score waits, then leaves its texts aside
    // and the table as its write left it.
    const int lock = ::open(QFile::encodeName(shared.target).constData(), O_RDWR | O_CLOEXEC);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return Fail("cannot hold the lock");
    if (!As(65534, mine, {"play", link, "480"})->ExitedWith(0) || WaitingIn(mine).size() != 1)
      return Fail(what + ": the score does not wait");
    struct stat info {};
    ::stat(QFile::encodeName(shared.target).constData(), &info);
    const QString aside = mine + QStringLiteral("/quintaro/table-%1-%2/scores.ini.scores-before")
                                     .arg(static_cast<qulonglong>(info.st_dev))
                                     .arg(static_cast<qulonglong>(info.st_ino));
    const QByteArray table = test.table(old, next);
    if (!WriteFileBytes(aside, QByteArray::number(old.size()) + '\n' + old + next) ||
        ::chown(QFile::encodeName(aside).constData(), 65534, kPlayers) != 0 ||
        ::pwrite(lock, table.constData(), static_cast<size_t>(table.size()), 0) != table.size() ||
        ::ftruncate(lock, table.size()) != 0)
      return Fail(what + ": cannot set the case up");
    ::close(lock);
    if (test.otherSaves && !As(65533, theirs, {"play", link, "470"})->ExitedWith(0))
      return Fail(what + ": the other player's round");
    const HighScoreTable kept = TableOfBytes(test.putBack ? old : FileBytes(shared.target));
    if (!As(65534, mine, {"save-waiting", link})->ExitedWith(0))
      return Fail(what + ": the waiting score was not taken in");
    const HighScoreTable after = TableOfBytes(FileBytes(shared.target));
    if (!(after == AfterRecording(kept, 480)))
      return Fail(what + ": the shared table holds " + Describe(after));
    if (test.otherSaves && after.Rank(2).score != 470) return Fail(what + ": the other player's score was lost");
    if (QFileInfo::exists(aside)) return Fail(what + ": the texts still stand aside");
    if (!WaitingIn(mine).isEmpty() || !WaitingIn(theirs).isEmpty()) return Fail(what + ": a score still waits");
  }
  Report("the old text went back over blends alone");
  return 0;
}

// A table just under the 1 MiB this game reads, most of it a group of another program's: a
// round's save would make it larger than that, so it is not written, or the table would never
// load again. The file stays as it was and the score waits: in a folder of the player's own,
// and (as root, who then plays as a player) in a shared table written over in place.
int OversizedTable(const QString& dir) {
  QByteArray text = "[HighScores]\nScore1=50\nUser1=held\n[Other]\n";
  for (int i = 0; text.size() < store::kMaxFileBytes - 200; ++i)
    text += "key" + QByteArray::number(i) + '=' + QByteArray(100, 'v') + '\n';
  text += "last=" + QByteArray(store::kMaxFileBytes - 16 - text.size() - 6, 'v') + '\n';
  const HighScoreTable held = TableOfBytes(text);
  if (held.Rank(1).score != 50) return Fail("the table does not load before the round");
  const auto play = [&](const std::string& where, const QString& file, const QString& target) {
    QSettingsStore store(file);
    HighScoreTable table;
    LoadHighScores(table, store);
    if (!(table == held)) return Fail(where + ": the table did not load");
    if (RecordRoundScore(table, store, FixedClock{}, 500) != 1) return Fail(where + ": rank");
    if (store.SaveWaiting(std::chrono::milliseconds(500))) return Fail(where + ": a save past 1 MiB was taken as done");
    if (FileBytes(target) != text) return Fail(where + ": the table's file changed");
    if (!(LoadThrough(file) == AfterRecording(held, 500))) return Fail(where + ": the score does not wait");
    return 0;
  };
  const QString own = dir + QStringLiteral("/own/QTR.ini");
  QDir().mkpath(dir + QStringLiteral("/own"));
  if (!WriteFileBytes(own, text)) return Fail("cannot write the table");
  if (const int failed = play("in the player's folder", own, own)) return failed;
  if (::geteuid() == 0) {
    const Shared shared = MakeShared(dir, text);
    const QString state = StateOf(dir, 65534);
    ::setenv("XDG_STATE_HOME", QFile::encodeName(state).constData(), 1);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kPlayers) != 0 || ::setuid(65534) != 0)
      return Fail("cannot give up root");
    if (const int failed = play("shared", shared.link, shared.target)) return failed;
  }
  Report("a save past 1 MiB waited");
  return 0;
}

// The player's state folder for a shared table where someone else could have put files: a
// link, or a folder another user may write to or owns. An old text planted there as a dead
// copy's would be written into the table, so the folder is not used at all: the session keeps
// its score in memory, says once why, and the table and the planted file stay as they were.
int SharedStateFolder(const QString& dir) {
  if (::geteuid() != 0) return kUnsupported;
  const QByteArray text = TextOf(LongStampTable(10));
  struct Case {
    const char* what;
    const char* game;   // the game's folder, "link" to a folder of the player's, or "<uid> <mode>"
    const char* table;  // the table's folder in it, the same way
  };
  const std::vector<Case> cases{
      {"the game's folder a link", "link", "65534 0700"},
      {"the game's folder open to everyone", "65534 0777", "65534 0700"},
      {"the game's folder another user's", "65533 0755", "65534 0700"},
      {"the table's folder a link", "65534 0700", "link"},
      {"the table's folder open to the players' group", "65534 0700", "65534 0770"},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& test = cases[c];
    const std::string what = test.what;
    const QString place = dir + QStringLiteral("/case") + QString::number(c);
    const Shared shared = MakeShared(place, text);
    const QString state = StateOf(place, 65534);
    struct stat info {};
    ::stat(QFile::encodeName(shared.target).constData(), &info);
    const QString table = QStringLiteral("table-%1-%2").arg(static_cast<qulonglong>(info.st_dev))
                              .arg(static_cast<qulonglong>(info.st_ino));
    // Each folder as the case has it; a link leads to a folder of the player's of that name.
    QString at = state;
    for (const auto& [name, how] : {std::pair{QStringLiteral("quintaro"), test.game}, {table, test.table}}) {
      const QString path = at + u'/' + name;
      at = std::string(how) == "link" ? place + QStringLiteral("/elsewhere-") + name : path;
      QDir().mkpath(at);
      if (at != path && !QFile::link(at, path)) return Fail(what + ": cannot make the link");
      const QStringList owner = QString::fromLatin1(std::string(how) == "link" ? "65534 0700" : how).split(u' ');
      if (::chown(QFile::encodeName(at).constData(), owner[0].toUInt(), kPlayers) != 0 ||
          ::chmod(QFile::encodeName(at).constData(), owner[1].toUInt(nullptr, 8)) != 0)
        return Fail(what + ": cannot set the folder up");
    }
    // The table is a cut write of `next` over the planted text, as far as the texts tell.
    const QByteArray planted = "[HighScores]\nScore1=999\nUser1=planted\n", next = text + '\n';
    const QString aside = at + QStringLiteral("/scores.ini.scores-before");
    const QByteArray plantedText = QByteArray::number(planted.size()) + '\n' + planted + next;
    if (!WriteFileBytes(aside, plantedText) || ::chown(QFile::encodeName(aside).constData(), 65534, kPlayers) != 0)
      return Fail(what + ": cannot plant the old text");
    const QString errors = place + QStringLiteral("/errors");
    const auto session = As(65534, state, {"play", shared.link.toStdString(), "480"}, errors.toStdString());
    std::string report;
    for (const std::string& line : session->ReadAllLines()) report += line + "; ";
    if (!session->ExitedWith(0) || report.find("rank 1") == std::string::npos)
      return Fail(what + ": the session " + report);
    if (FileBytes(shared.target) != text) return Fail(what + ": the table changed");
    if (FileBytes(aside) != plantedText) return Fail(what + ": the planted file was touched");
    if (FileBytes(errors).count("high scores are not kept") != 1)
      return Fail(what + ": the session did not say once why: " + FileBytes(errors).toStdString());
  }
  Report("no state folder anyone else could change was used");
  return 0;
}

}  // namespace
}  // namespace quintaro::testing

int main(int argc, char** argv) {
  using namespace quintaro::testing;
  // As the game does: past a file size limit a write fails instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 4 && args[0] == "as") {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kPlayers) != 0 ||
        ::setuid(static_cast<uid_t>(std::stoul(args[1]))) != 0)
      return Fail("cannot become " + args[1]);
    ::setenv("XDG_STATE_HOME", args[2].c_str(), 1);
    args.erase(args.begin(), args.begin() + 3);
  }
  if (args.size() < 2) return 2;
  const QString path = QString::fromLocal8Bit(args[1].c_str());
  const std::string& mode = args[0];
  if (mode == "save-loop" && args.size() == 4)
    return SaveLoop(path, std::stol(args[2]), std::stoul(args[3]));
  if (mode == "record" && args.size() == 6)
    return Record(path, static_cast<unsigned>(std::stoul(args[2])), std::stoi(args[3]),
                  std::stoi(args[4]), std::stoi(args[5]));
  if (mode == "hold-lock") return HoldLock(path);
  if (mode == "full-tmpfs") return FullTmpfs(path);
  if (mode == "readonly-tmpfs") return ReadOnlyTmpfs(path);
  if (mode == "file-size-limit") return FileSizeLimit(path);
  if (mode == "no-permission") return NoPermission(path);
  if (mode == "play" && args.size() == 3) return Play(path, static_cast<std::int16_t>(std::stoi(args[2])));
  if (mode == "hold-update" && args.size() == 3)
    return HoldUpdate(path, static_cast<std::int16_t>(std::stoi(args[2])));
  if (mode == "where") return Where(args[1]);
  if (mode == "unwritable-folder") return UnwritableFolder(path);
  if (mode == "shared-two-players") return SharedTwoPlayers(path);
  if (mode == "save-waiting") return SaveWaiting(path);
  if (mode == "oversized-table") return OversizedTable(path);
  if (mode == "shared-state-folder") return SharedStateFolder(path);
  if (mode == "shared-put-back") return SharedPutBack(path);
  return 2;
}
