// SPDX-License-Identifier: MIT
// States of the disk and of other copies that once lost, doubled or undid a score, cut the
// file, crashed the game or froze its window; each case is what a player's machine did.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "child_process.h"
#include "helper_mode.h"
#include "platform/score_records.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::AfterRecording;
using testing::ChildProcess;
using testing::FileBytes;
using testing::FixedClock;
using testing::LoadThrough;
using testing::TableInFileAlone;
using testing::WriteFileBytes;

constexpr std::int16_t kTotal = 45;
const QByteArray kHeldText =
    "[HighScores]\nScore1=50\nScore2=40\nScore3=30\nScore4=20\nScore5=10\n"
    "User1=held\nUser2=held\nUser3=held\nUser4=held\nUser5=held\n";
const char* const kId = "1000000000000000-00000001";

HighScoreTable Held() {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(60 - 10 * rank), "held"};
  return table;
}

HighScoreTable With(HighScoreTable table, std::initializer_list<HighScoreEntry> entries) {
  for (const HighScoreEntry& entry : entries) OfferScore(table, entry);
  return table;
}

QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList Waiting(const QString& dir) {
  QStringList names = Entries(dir);
  names.removeIf([](const QString& name) { return !name.contains(QStringLiteral(".scores-wait-")); });
  return names;
}

struct Session {
  std::vector<std::string> lines;
  int status = -1;
  double seconds = 0;
};

// One session of the game in a child process: the table loaded, a round, the end.
// `shell` runs first, in the shell that then becomes the session.
Session Play(const QString& file, std::int16_t total, const std::string& shell = ":",
             const char* shellPath = "/bin/sh") {
  const auto start = std::chrono::steady_clock::now();
  ChildProcess child({shellPath, "-c", shell + "; exec \"$0\" \"$@\"", QUINTARO_STORE_HELPER,
                      "play", file.toStdString(), std::to_string(total)},
                     nullptr, "/dev/null");
  Session session;
  std::string line;
  while (child.ReadLine(&line, 20000)) session.lines.push_back(line);
  session.status = child.Wait();
  session.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return session;
}

bool Exited(const Session& session) {
  return WIFEXITED(session.status) && WEXITSTATUS(session.status) == 0 && session.lines.size() == 3;
}

int CountOf(const HighScoreTable& table, const HighScoreEntry& entry) {
  return static_cast<int>(std::count(table.entries.begin(), table.entries.end(), entry));
}

// Another copy of the game holding the lock until the object goes.
struct LockHolder {
  explicit LockHolder(const QString& file)
      : child({QUINTARO_STORE_HELPER, "hold-lock", file.toStdString()}) {
    std::string line;
    held = child.ReadLine(&line) && line == "locked";
  }
  ~LockHolder() {
    child.Kill();
    child.Wait();
  }
  ChildProcess child;
  bool held = false;
};

class StoreDefect : public ::testing::Test {
 protected:
  QTemporaryDir m_dir;
  QString Dir() const { return m_dir.path(); }
  QString File() const { return m_dir.filePath(QStringLiteral("QTR.ini")); }
};

// A waiting score is taken in once, however often it is offered: after a copy was killed
// between putting the table in place and removing the waiting file (the table already names
// the record as taken in), and when the waiting file cannot be removed at all (an immutable
// file), over three sessions.
TEST_F(StoreDefect, WaitingScoreIsEnteredOnce) {
  const HighScoreEntry waiting{300, "waited"};
  const QByteArray record = "[HighScores]\nScore1=300\nUser1=waited\n";
  const QString wait = File() + QStringLiteral(".scores-wait-") + QLatin1StringView(kId);
  for (const bool immutable : {false, true}) {
    SCOPED_TRACE(immutable ? "immutable waiting file" : "killed before the removal");
    QDir(Dir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Dir()));
    const QByteArray taken = "[ScoreRecords]\nTaken=" + QByteArray(kId) + "\n";
    ASSERT_TRUE(WriteFileBytes(File(), immutable ? kHeldText
                                                 : QByteArray(kHeldText).replace("Score1=50", "Score1=300")
                                                       .replace("User1=held", "User1=waited") +
                                                       taken));
    ASSERT_TRUE(WriteFileBytes(wait, record));
    int fd = -1, flags = FS_IMMUTABLE_FL;
    if (immutable) {
      fd = ::open(QFile::encodeName(wait).constData(), O_RDONLY);
      if (fd < 0 || ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        if (fd >= 0) ::close(fd);
        std::cout << "immutable files are not possible here; that case is skipped\n";
        continue;
      }
    }
    HighScoreTable expected = immutable ? With(Held(), {waiting}) : LoadThrough(File());
    for (std::int16_t total : {kTotal, std::int16_t(44), std::int16_t(43)}) {
      const Session session = Play(File(), total);
      EXPECT_TRUE(Exited(session));
      expected = AfterRecording(expected, total);
    }
    if (fd >= 0) {
      flags = 0;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
    }
    const HighScoreTable table = LoadThrough(File());
    EXPECT_EQ(CountOf(table, waiting), 1);
    EXPECT_EQ(table, expected);
  }
}

// A Reset made while the table cannot be merged into waits like a score: the entries from
// before it never come back, at once and after the table is free again.
TEST_F(StoreDefect, ResetWaitsAndEntriesFromBeforeItNeverComeBack) {
  struct Case {
    const char* name;
    std::function<std::function<void()>(const QString& file)> block;  // returns the unblock
  };
  const Case cases[] = {
      {"the lock held by another copy",
       [](const QString& file) -> std::function<void()> {
         auto holder = std::make_shared<LockHolder>(file);
         return [holder]() mutable { holder.reset(); };
       }},
      {"a folder at the lock's path",
       [](const QString& file) -> std::function<void()> {
         QDir().mkpath(file + QStringLiteral(".scores-lock"));
         return [file] { QDir().rmdir(file + QStringLiteral(".scores-lock")); };
       }},
  };
  HighScoreTable rules;
  rules.entries[0] = {120, "2024/3/7 9:05"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(File(), kHeldText));
    auto unblock = c.block(File());
    {
      QSettingsStore store(File());
      HighScoreTable table;
      LoadHighScores(table, store);
      ResetHighScores(table, store);
      EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 120), 1);
      LoadHighScores(table, store);
      EXPECT_EQ(table, rules);
    }
    EXPECT_EQ(LoadThrough(File()), rules);  // the next session, while it still waits
    unblock();
    QSettingsStore next(File());
    EXPECT_TRUE(next.SaveWaiting(std::chrono::seconds(5)));
    EXPECT_EQ(TableInFileAlone(File()), rules);
    EXPECT_TRUE(Waiting(Dir()).isEmpty());
  }
}

// A Reset removes the entries made before it, and only those, whatever order the records
// arrive in and whatever the clock did: a Reset whose waiting file came late (its copy found
// the disk full, or stalled) keeps a round made after it and already taken in; and a round
// played after a Reset that was made with the clock ahead (or copied in from a machine whose
// clock was) is not taken for one made before it.
TEST_F(StoreDefect, ResetRemovesOnlyWhatCameBeforeIt) {
  const auto idAt = [](std::chrono::system_clock::time_point when) {
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    return QStringLiteral("%1-%2").arg(ns, 16, 16, QChar(u'0')).arg(7, 8, 16, QChar(u'0'));
  };
  const auto waitingReset = [&](std::chrono::system_clock::time_point when) {
    store::ScoreRecord reset{idAt(when), true, {}};
    ASSERT_TRUE(WriteFileBytes(File() + QStringLiteral(".scores-wait-") + reset.id, store::EncodeRecord(reset)));
  };
  const auto playRound = [&] {
    QSettingsStore store(File());
    HighScoreTable table;
    LoadHighScores(table, store);
    EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 60), 1);
    EXPECT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));
  };
  const auto takeIn = [&] { EXPECT_TRUE(QSettingsStore(File()).SaveWaiting(std::chrono::seconds(5))); };
  HighScoreTable round;
  round.entries[0] = {60, "2024/3/7 9:05"};
  const auto now = std::chrono::system_clock::now();

  ASSERT_TRUE(WriteFileBytes(File(), kHeldText));
  playRound();
  waitingReset(now - std::chrono::minutes(1));  // made before the round
  takeIn();
  EXPECT_EQ(TableInFileAlone(File()), round) << "a Reset that came late";
  EXPECT_EQ(LoadThrough(File()), round);

  ASSERT_TRUE(WriteFileBytes(File(), kHeldText));
  waitingReset(now + std::chrono::hours(1));  // the clock an hour ahead
  takeIn();
  EXPECT_EQ(TableInFileAlone(File()), HighScoreTable{});
  playRound();
  EXPECT_EQ(TableInFileAlone(File()), round) << "a round after a Reset made with the clock ahead";
  EXPECT_TRUE(Waiting(Dir()).isEmpty());
}

// Characters that a file-name pattern would read as a pattern in the table's real name: the
// game finds its own waiting files, and never takes in or removes another table's.
TEST_F(StoreDefect, TableNamesAreMatchedExactly) {
  struct Case {
    const char* target;
    const char* other;  // a table whose name the pattern would match
  };
  for (const Case& c : {Case{"scores[1].ini", "scores1.ini"}, Case{"score?.ini", "scoreX.ini"},
                        Case{"scores*.ini", "scores-b.ini"}}) {
    SCOPED_TRACE(c.target);
    QDir(Dir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Dir()));
    const QString target = m_dir.filePath(QLatin1StringView(c.target));
    ASSERT_TRUE(WriteFileBytes(target, kHeldText));
    ASSERT_TRUE(QFile::link(QLatin1StringView(c.target), File()));
    const QString theirs = m_dir.filePath(QLatin1StringView(c.other) + QStringLiteral(".scores-wait-") +
                                          QLatin1StringView(kId));
    ASSERT_TRUE(WriteFileBytes(theirs, "[HighScores]\nScore1=400\nUser1=theirs\n"));
    {  // the own score waits while the lock is held, then is found again and saved
      LockHolder holder(File());
      ASSERT_TRUE(holder.held);
      EXPECT_TRUE(Exited(Play(File(), kTotal)));
      EXPECT_EQ(Waiting(Dir()).size(), 2);
    }
    QSettingsStore store(target);
    EXPECT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));
    EXPECT_EQ(TableInFileAlone(target), AfterRecording(Held(), kTotal));
    EXPECT_EQ(FileBytes(theirs), "[HighScores]\nScore1=400\nUser1=theirs\n");
  }
}

// A value QSettings would deserialise as 28,000 nested maps (840 kB, under the 1 MiB
// limit), in the table or in a waiting file: the game starts and plays.
TEST_F(StoreDefect, DeeplyNestedVariantDoesNotCrash) {
  QByteArray nested = "@Variant(";
  // As QSettings writes a map {"z": ...} in the stream format of Qt 4: the type, the count,
  // the key's length and its UTF-16 text, then the value; the last one the integer 5.
  for (int level = 0; level < 28000; ++level) nested += "\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x2\\0z";
  nested += "\\0\\0\\0\\x2\\0\\0\\0\\x5)";
  ASSERT_LT(nested.size(), 1 << 20);
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "in a waiting file" : "in the table");
    QDir(Dir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Dir()));
    const QByteArray text = "[HighScores]\nScore1=1\nUser1=" + nested + "\n";
    ASSERT_TRUE(WriteFileBytes(waiting ? File() + QStringLiteral(".scores-wait-") + QLatin1StringView(kId)
                                       : File(),
                               text));
    for (const char* rank : {"rank 1", "rank 2"}) {  // the second starts with what the first left
      const Session session = Play(File(), kTotal);
      ASSERT_TRUE(Exited(session)) << "status " << session.status;
      EXPECT_EQ(session.lines[1], rank);
    }
  }
}

// The table's file of a player, a link into a folder that the player cannot write to (owned
// by root: the shared score file): the score is written into the file itself, nothing is made
// in that folder, a write cut short leaves the file as it was, and a copy that died in the
// middle of the write loses nothing (the helper's checks).
TEST_F(StoreDefect, LinkIntoAnUnwritableFolderKeepsTheScore) {
  testing::RunHelperMode("unwritable-folder", Dir(), "needs root to become another user");
}

// A file size limit or a full disk never cuts the table: everything after [HighScores] stays,
// the file is left byte for byte, and the score waits.
TEST_F(StoreDefect, FileSizeLimitNeverCutsTheTable) {
  QByteArray table = kHeldText;
  for (int i = 0; i < 200; ++i) table += "[Other" + QByteArray::number(i) + "]\nkey=" + QByteArray(80, 'v') + "\n";
  table += "[Last]\nkept=yes";  // and no final line end
  for (const char* limit : {"ulimit -f 1", "ulimit -f 4", "ulimit -f 16"}) {
    SCOPED_TRACE(limit);
    ASSERT_TRUE(WriteFileBytes(File(), table));
    for (const QString& name : Waiting(Dir())) QFile::remove(m_dir.filePath(name));
    const Session session = Play(File(), kTotal, limit, "/bin/bash");  // its blocks of 1 KiB
    EXPECT_TRUE(Exited(session));
    EXPECT_EQ(FileBytes(File()), table);
    EXPECT_EQ(Waiting(Dir()).size(), 1);
    EXPECT_EQ(LoadThrough(File()), AfterRecording(Held(), kTotal));
  }
}

// A table that is a device or a FIFO: nothing is made, removed or renamed in its folder, and
// files there that only look like the store's own are left alone.
TEST_F(StoreDefect, NothingIsMadeBesideANonRegularTable) {
  const QString devices = m_dir.filePath(QStringLiteral("devices"));
  const QString config = m_dir.filePath(QStringLiteral("config"));
  ASSERT_TRUE(QDir().mkpath(devices) && QDir().mkpath(config));
  if (::mknod(QFile::encodeName(devices + QStringLiteral("/null")).constData(), S_IFCHR | 0666,
              makedev(1, 3)) != 0)
    GTEST_SKIP() << "device nodes cannot be made here";
  ASSERT_EQ(::mkfifo(QFile::encodeName(config + QStringLiteral("/fifo.ini")).constData(), 0644), 0);
  for (const char* name : {"null.scores-new-1", "null.scores-wait-1", "null.scores-part-1",
                           "fifo.ini.scores-new-1", "fifo.ini.scores-wait-1"})
    ASSERT_TRUE(WriteFileBytes((QByteArray(name).startsWith("null") ? devices : config) + u'/' +
                                   QLatin1StringView(name),
                               "[HighScores]\nScore1=400\n"));
  ASSERT_TRUE(QFile::link(devices + QStringLiteral("/null"), config + QStringLiteral("/QTR.ini")));
  for (const QString& file : {config + QStringLiteral("/QTR.ini"), config + QStringLiteral("/fifo.ini")}) {
    SCOPED_TRACE(file.toStdString());
    struct stat before[2] {}, after[2] {};
    const QStringList listed[2] = {Entries(devices), Entries(config)};
    ::stat(QFile::encodeName(devices).constData(), &before[0]);
    ::stat(QFile::encodeName(config).constData(), &before[1]);
    const Session session = Play(file, kTotal);
    EXPECT_TRUE(Exited(session));
    ::stat(QFile::encodeName(devices).constData(), &after[0]);
    ::stat(QFile::encodeName(config).constData(), &after[1]);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ((i == 0 ? Entries(devices) : Entries(config)), listed[i]);
      EXPECT_EQ(after[i].st_mtim.tv_sec, before[i].st_mtim.tv_sec);
      EXPECT_EQ(after[i].st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << "a file was made and removed";
    }
  }
}

// The window's thread never waits for another copy or for the disk: with the lock held by
// another copy and 20,000 waiting files beside the table, each call of the game returns at
// once, and the window shows its new score.
TEST_F(StoreDefect, CallsNeverWaitForTheLockOrManyWaitingFiles) {
  ASSERT_TRUE(WriteFileBytes(File(), kHeldText));
  for (int i = 0; i < 20000; ++i)
    ASSERT_TRUE(WriteFileBytes(File() + QStringLiteral(".scores-wait-1000000000000000-%1").arg(i, 8, 16, QChar(u'0')),
                               "[HighScores]\nScore1=1\nUser1=many\n"));
  LockHolder holder(File());
  ASSERT_TRUE(holder.held);
  QSettingsStore store(File());
  HighScoreTable table;
  LoadHighScores(table, store);
  std::chrono::steady_clock::duration slowest{};
  for (std::int16_t total : {std::int16_t(70), std::int16_t(80), std::int16_t(90)}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, total), 1);
    LoadHighScores(table, store);
    slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    EXPECT_EQ(table.Rank(1).score, total);
  }
  EXPECT_LT(slowest, std::chrono::milliseconds(500));
  std::cout << "20,000 waiting files, the lock held: a round recorded and the table loaded in at most "
            << std::chrono::duration<double, std::milli>(slowest).count() << " ms\n";
}

// A table that cannot be written (read-only, not a regular file, too large) gives the session
// the rules' table in memory: its scores build up in the window and a Reset empties it; the
// file is left as it was.
TEST_F(StoreDefect, UnwritableTableKeepsTheSessionsTable) {
  struct Case {
    const char* name;
    std::function<bool(const QString& file)> make;
    HighScoreTable start;
  };
  const Case cases[] = {
      {"read-only file",
       [](const QString& file) {
         return WriteFileBytes(file, kHeldText) && ::chmod(QFile::encodeName(file).constData(), 0444) == 0;
       },
       Held()},
      {"file over the 1 MiB limit",
       [](const QString& file) { return WriteFileBytes(file, kHeldText + QByteArray(1 << 20, ';')); },
       HighScoreTable{}},
      {"FIFO in its place",
       [](const QString& file) { return ::mkfifo(QFile::encodeName(file).constData(), 0644) == 0; },
       HighScoreTable{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(Dir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Dir()));
    ASSERT_TRUE(c.make(File()));
    struct stat before {}, after {};
    ::lstat(QFile::encodeName(File()).constData(), &before);
    QSettingsStore store(File());
    HighScoreTable table;
    LoadHighScores(table, store);
    EXPECT_EQ(table, c.start);
    HighScoreTable rules = c.start;
    for (std::int16_t total : {std::int16_t(200), std::int16_t(100), std::int16_t(150)}) {
      EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, total), OfferScore(rules, {total, "2024/3/7 9:05"}));
      LoadHighScores(table, store);
      EXPECT_EQ(table, rules);
    }
    ResetHighScores(table, store);
    LoadHighScores(table, store);
    EXPECT_EQ(table, HighScoreTable{});
    EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 60), 1);
    ::lstat(QFile::encodeName(File()).constData(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(Entries(Dir()), QStringList{QStringLiteral("QTR.ini")});
  }
}

// Waiting files are as private as the table.
TEST_F(StoreDefect, WaitingFilesTakeTheTablesMode) {
  for (const mode_t mode : {0600, 0640, 0644, 0660}) {
    SCOPED_TRACE(mode);
    QDir(Dir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Dir()));
    ASSERT_TRUE(WriteFileBytes(File(), kHeldText));
    ASSERT_EQ(::chmod(QFile::encodeName(File()).constData(), mode), 0);
    LockHolder holder(File());
    ASSERT_TRUE(holder.held);
    EXPECT_TRUE(Exited(Play(File(), kTotal)));
    const QStringList waiting = Waiting(Dir());
    ASSERT_EQ(waiting.size(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(m_dir.filePath(waiting[0])).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
  }
}

}  // namespace
}  // namespace quintaro
