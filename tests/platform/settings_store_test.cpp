// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "child_process.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::ChildProcess;
using testing::FixedClock;
using testing::GenerationTable;
using testing::GenerationOf;
using testing::LoadThrough;
using testing::SaveThrough;

const std::string kNow = "2024/3/7 9:05";

class StoreTest : public ::testing::Test {
 protected:
  QTemporaryDir m_dir;
  QString File() const { return m_dir.filePath(QStringLiteral("QTR.ini")); }
  std::string FileArg() const { return File().toStdString(); }
};

TEST_F(StoreTest, UsersFileIsQtrIniInTheConfigurationDirectory) {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
  QSettingsStore store;
  EXPECT_EQ(store.FileName(), File());
  HighScoreTable table;
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 120), 1);

  // The file as another program sees it: INI, one [HighScores] group, the ten keys.
  const QString text = QString::fromUtf8(testing::FileBytes(File()));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[HighScores]\n"))) << text.toStdString();
  for (const char* line : {"Score1=120\n", "Score2=0\n", "Score5=0\n", "User1=2024/3/7 9:05\n",
                           "User2=\n", "User5=\n"})
    EXPECT_TRUE(text.contains(QLatin1StringView(line))) << line;
  QSettings plain(File(), QSettings::IniFormat);
  EXPECT_EQ(plain.status(), QSettings::NoError);
  EXPECT_EQ(plain.childGroups(), QStringList{QStringLiteral("HighScores")});
  EXPECT_EQ(plain.allKeys().size(), 10);
}

// Whatever a stamp holds comes back exactly, through the file and a new store.
TEST_F(StoreTest, TablesComeBackExactly) {
  const std::vector<std::string> stamps = {
      "<b>x</b>",           "two\nlines\r\nand a return", "a, b, c",
      "  spaced  ",         "key=value; # not a comment", "\"quoted\" \\ back",
      "@Variant(not one)",  "@ByteArray(x)",
      "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xb2",  // accents, a check mark, a die
      std::string(256 << 10, 'm'),  // well within the 1 MiB a file may hold
  };
  for (std::size_t first = 0; first < stamps.size(); first += 5) {
    HighScoreTable table;
    for (std::size_t i = 0; i < 5; ++i)
      table.entries[i] = {static_cast<std::int16_t>(32767 - 5000 * static_cast<int>(i)),
                          stamps[(first + i) % stamps.size()]};
    table.entries[4].score = -32768;
    SaveThrough(File(), table);
    EXPECT_EQ(LoadThrough(File()), table);
  }
}

// Another copy of the game saves tables of the same size many times a tick; every load
// here sees at least the save it was told of. A store that trusted QSettings' cache of the
// file would miss saves made within one tick of the coarse clock, then save an old table
// over them.
TEST_F(StoreTest, LoadsSeeTheLatestSaveOfAnotherCopy) {
  constexpr std::size_t kPadding = 40;
  ChildProcess saver({QUINTARO_STORE_HELPER, "save-loop", FileArg(), "100000",
                      std::to_string(kPadding)});
  ASSERT_TRUE(saver.Started());
  QSettingsStore store(File());
  std::string line;
  int loads = 0;
  while (loads < 300 && saver.ReadLine(&line)) {
    const long reported = std::stol(line);
    HighScoreTable table;
    LoadHighScores(table, store);
    const auto seen = GenerationOf(table, kPadding);
    ASSERT_TRUE(seen.has_value()) << "after generation " << reported;
    ASSERT_GE(*seen, reported);
    ++loads;
  }
  EXPECT_EQ(loads, 300);
}

// QSettings caches a parsed file for as long as its size and modification time (to the
// millisecond) stay the same. Another copy's save may well match both: with same-length
// scores, within one tick of the kernel's coarse clock. Here the file is changed behind the
// store's back, keeping both exactly, once replaced by a rename and once rewritten in place;
// each load and each record must still see the table as it now stands.
TEST_F(StoreTest, ChangeKeepingSizeAndTimeIsSeen) {
  const auto table = [](std::int16_t best) {
    HighScoreTable t;
    t.entries[0] = {best, "2024/1/1 1:00"};
    return t;
  };
  for (const bool inPlace : {false, true}) {
    SaveThrough(File(), table(111));
    QSettingsStore store(File());
    HighScoreTable seen;
    LoadHighScores(seen, store);
    ASSERT_EQ(seen, table(111));

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(File()).constData(), &before), 0);
    const QString other = m_dir.filePath(QStringLiteral("other.ini"));
    SaveThrough(other, table(222));
    const QByteArray bytes = testing::FileBytes(other);
    ASSERT_EQ(bytes.size(), before.st_size);
    if (inPlace) {
      ASSERT_TRUE(testing::WriteFileBytes(File(), bytes));
    } else {
      ASSERT_TRUE(QFile::rename(other, File() + QStringLiteral(".new")) &&
                  std::rename(QFile::encodeName(File() + QStringLiteral(".new")).constData(),
                              QFile::encodeName(File()).constData()) == 0);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(File()).constData(), times, 0), 0);

    LoadHighScores(seen, store);
    EXPECT_EQ(seen, table(222)) << (inPlace ? "in place" : "renamed");
    EXPECT_EQ(RecordRoundScore(seen, store, FixedClock{}, 150), 2);
    EXPECT_EQ(LoadThrough(File()).Rank(1).score, 222);
    QFile::remove(other);
  }
}

// While one copy holds an update, another copy's record waits for it, then decides on the
// table the first one saved.
TEST_F(StoreTest, AnUpdateHoldsOffAnotherCopy) {
  QSettingsStore store(File());
  store.BeginUpdate();
  EXPECT_TRUE(QFile::exists(store.LockFileName()));
  EXPECT_EQ(store.LockFileName(), File() + QStringLiteral(".scores-lock"));
  EXPECT_FALSE(QFile::exists(File() + QStringLiteral(".lock")));  // QSettings' own

  ChildProcess other({QUINTARO_STORE_HELPER, "record", FileArg(), "1", "0", "1", "1"});
  ASSERT_TRUE(other.Started());
  other.Send('g');
  std::string line;
  EXPECT_FALSE(other.ReadLine(&line, 300)) << line;
  HighScoreTable mine;
  mine.entries[0] = {450, "mine"};
  SaveHighScores(mine, store);
  store.EndUpdate();

  ASSERT_TRUE(other.ReadLine(&line));
  EXPECT_EQ(line, "1 2");  // the other copy's total of 1 went below the 450
  EXPECT_TRUE(other.ExitedWith(0));
  HighScoreTable expected = mine;
  expected.entries[1] = {1, kNow};
  EXPECT_EQ(LoadThrough(File()), expected);
  EXPECT_FALSE(QFile::exists(store.LockFileName()));
}

// A copy killed in the middle of an update leaves its lock behind; the next copy takes it
// over from the dead process id and saves.
TEST_F(StoreTest, LockOfACopyThatDiedIsTakenOver) {
  ChildProcess holder({QUINTARO_STORE_HELPER, "hold-lock", FileArg()});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(&line));
  ASSERT_EQ(line, "locked");
  holder.Kill();
  holder.Wait();
  QSettingsStore store(File());
  ASSERT_TRUE(QFile::exists(store.LockFileName()));
  HighScoreTable table;
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 300), 1);
  EXPECT_EQ(LoadThrough(File()).Rank(1), (HighScoreEntry{300, kNow}));
  EXPECT_FALSE(QFile::exists(store.LockFileName()));
}

// A copy that hangs while it holds the lock holds the game up for a second at most and is
// never saved over: the score waits beside the table, and is saved once the lock is free.
TEST_F(StoreTest, HungCopyHoldsTheGameASecondAndTheScoreWaits) {
  SaveThrough(File(), HighScoreTable{});
  const QByteArray bytes = testing::FileBytes(File());
  ChildProcess holder({QUINTARO_STORE_HELPER, "hold-lock", FileArg()});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(&line));
  QSettingsStore store(File());
  HighScoreTable table;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 300), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(testing::FileBytes(File()), bytes);
  EXPECT_FALSE(store.SaveWaiting(std::chrono::milliseconds(0)));
  EXPECT_EQ(LoadThrough(File()).Rank(1), (HighScoreEntry{300, kNow}));  // seen while it waits

  // Once the lock is free, the store's own timer saves it, with no call from the game.
  holder.Kill();
  holder.Wait();
  const auto entries = [this] { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); };
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (entries() == QStringList{QStringLiteral("QTR.ini")}) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(entries(), QStringList{QStringLiteral("QTR.ini")});
  EXPECT_NE(testing::FileBytes(File()), bytes);
  EXPECT_EQ(LoadThrough(File()).Rank(1), (HighScoreEntry{300, kNow}));
}

TEST_F(StoreTest, OtherApplicationsAndEmptyKeysAreRefused) {
  QSettingsStore store(File());
  EXPECT_FALSE(store.WriteValue("Other", "HighScores", "Score1", "5"));
  EXPECT_FALSE(store.ReadValue("Other", "HighScores", "Score1", "").has_value());
  EXPECT_FALSE(store.WriteValue("QTR", "HighScores", "", "5"));
  EXPECT_TRUE(store.WriteValue("QTR", "HighScores", "Score1", "5"));
  EXPECT_EQ(store.ReadValue("QTR", "HighScores", "Score1", ""), "5");
  EXPECT_EQ(store.ReadValue("QTR", "HighScores", "Nothing", "default"), "default");
}

}  // namespace
}  // namespace quintaro
