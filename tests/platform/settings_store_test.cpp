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
  ASSERT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));

  // The file as another program sees it: INI, a [HighScores] group of the ten keys, and the
  // store's own group, which tells which waiting records the table has taken in.
  const QString text = QString::fromUtf8(testing::FileBytes(File()));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[HighScores]\n"))) << text.toStdString();
  for (const char* line : {"Score1=120\n", "Score2=0\n", "Score5=0\n", "User1=2024/3/7 9:05\n",
                           "User2=\n", "User5=\n"})
    EXPECT_TRUE(text.contains(QLatin1StringView(line))) << line;
  QSettings plain(File(), QSettings::IniFormat);
  EXPECT_EQ(plain.status(), QSettings::NoError);
  EXPECT_TRUE(plain.childGroups().contains(QStringLiteral("HighScores")));
  plain.beginGroup(QStringLiteral("HighScores"));
  EXPECT_EQ(plain.childKeys().size(), 10);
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

// Another copy of the game saves tables of the same size many times a tick; a load here
// answers at once from what the store last read, and soon sees at least the save it was told
// of. A store that trusted a cache of the file by its size and time would miss saves made
// within one tick of the coarse clock for good.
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
    std::optional<long> seen;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         (!seen || *seen < reported) && std::chrono::steady_clock::now() < until;) {
      HighScoreTable table;
      LoadHighScores(table, store);
      seen = GenerationOf(table, kPadding);
      // Any table it shows is one of the saves whole, or none yet before the first.
      ASSERT_TRUE(seen || table == HighScoreTable{}) << "after generation " << reported;
    }
    ASSERT_TRUE(seen && *seen >= reported) << "after generation " << reported;
    ++loads;
  }
  EXPECT_EQ(loads, 300);
}

// A cache of a parsed file trusted for as long as its size and modification time stay the
// same would miss another copy's save that matches both: with same-length scores, within one
// tick of the kernel's coarse clock. Here the file is changed behind the store's back,
// keeping both exactly, once replaced by a rename and once rewritten in place; the loads soon
// see the table as it now stands, and a record decides on it.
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

    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !(seen == table(222)) && std::chrono::steady_clock::now() < until;)
      LoadHighScores(seen, store);
    EXPECT_EQ(seen, table(222)) << (inPlace ? "in place" : "renamed");
    EXPECT_EQ(RecordRoundScore(seen, store, FixedClock{}, 150), 2);
    ASSERT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));
    EXPECT_EQ(LoadThrough(File()).Rank(1).score, 222);
    QFile::remove(other);
  }
}

// High Scores opened from the menu shows the table as it stands, the first time: after a
// round another copy saved, and after a program that takes no lock rewrote the file in place
// keeping its size and time. (The copy's own store had last looked at the file long before.)
TEST_F(StoreTest, TheFirstLoadAfterAnotherCopySavedShowsItsTable) {
  for (const bool byHand : {false, true}) {
    SCOPED_TRACE(byHand ? "rewritten in place" : "another copy's round");
    QFile::remove(File());
    HighScoreTable expected;
    expected.entries[0] = {111, "2024/1/1 1:00"};
    SaveThrough(File(), expected);
    QSettingsStore store(File());
    HighScoreTable seen;
    LoadHighScores(seen, store);
    ASSERT_EQ(seen, expected);

    if (byHand) {
      struct stat before {};
      ASSERT_EQ(::stat(QFile::encodeName(File()).constData(), &before), 0);
      QByteArray bytes = testing::FileBytes(File());
      bytes.replace("111", "222");
      ASSERT_TRUE(testing::WriteFileBytes(File(), bytes));
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(File()).constData(), times, 0), 0);
      expected.entries[0].score = 222;
    } else {
      QSettingsStore other(File());
      HighScoreTable theirs;
      LoadHighScores(theirs, other);
      ASSERT_EQ(RecordRoundScore(theirs, other, FixedClock{}, 300), 1);
      ASSERT_TRUE(other.SaveWaiting(std::chrono::seconds(5)));
      expected.entries[1] = expected.entries[0];
      expected.entries[0] = {300, kNow};
    }
    LoadHighScores(seen, store);
    EXPECT_EQ(seen, expected);
  }
}

// While one copy holds an update open, another copy records at once, deciding on the table
// as it read it, and the table ends with both scores.
TEST_F(StoreTest, AnUpdateNeverHoldsOffAnotherCopy) {
  QSettingsStore store(File());
  store.BeginUpdate();
  ChildProcess other({QUINTARO_STORE_HELPER, "record", FileArg(), "1", "0", "1", "1"});
  ASSERT_TRUE(other.Started());
  other.Send('g');
  std::string line;
  ASSERT_TRUE(other.ReadLine(&line, 5000));
  EXPECT_EQ(line, "1 1");
  EXPECT_TRUE(other.ExitedWith(0));
  HighScoreTable mine;
  LoadHighScores(mine, store);
  OfferScore(mine, {450, "mine"});
  SaveHighScores(mine, store);
  store.EndUpdate();

  ASSERT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));
  HighScoreTable expected;
  expected.entries[0] = {450, "mine"};
  expected.entries[1] = {1, kNow};
  EXPECT_EQ(LoadThrough(File()), expected);
  EXPECT_EQ(testing::TableInFileAlone(File()), expected);
  EXPECT_FALSE(QFile::exists(store.LockFileName()));
}

// A copy killed while it holds the lock leaves the lock's file behind; the next copy takes
// it over and saves.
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
  ASSERT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));
  EXPECT_EQ(testing::TableInFileAlone(File()).Rank(1), (HighScoreEntry{300, kNow}));
  EXPECT_FALSE(QFile::exists(store.LockFileName()));
}

// A copy that hangs while it holds the lock never holds the game up (the window's thread
// waited a second for it before) and is never saved over: the score waits beside the table,
// and the store's own thread saves it once the lock is free.
TEST_F(StoreTest, HungCopyNeverHoldsTheGameAndTheScoreWaits) {
  SaveThrough(File(), HighScoreTable{});
  const QByteArray bytes = testing::FileBytes(File());
  ChildProcess holder({QUINTARO_STORE_HELPER, "hold-lock", FileArg()});
  std::string line;
  ASSERT_TRUE(holder.ReadLine(&line));
  QSettingsStore store(File());
  HighScoreTable table;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 300), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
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
