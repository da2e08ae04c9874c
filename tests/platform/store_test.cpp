// SPDX-License-Identifier: MIT
// The score store on real files: the save rule, the file as QSettings reads it, hand edits and
// damaged files, a link, another copy frozen while it holds the lock, and a Reset between
// copies.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <random>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "platform/table_file.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::AfterRecording;
using testing::ChildProcess;
using testing::FileBytes;
using testing::FixedClock;
using testing::LoadThrough;
using testing::Names;
using testing::SaveThrough;
using testing::WriteFileBytes;

const std::string kNow = "2024/3/7 9:05";

HighScoreTable Held() {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(60 - 10 * rank), "held"};
  return table;
}

ino_t Inode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The ten keys as QSettings reads them from the file, in the order written.
QStringList TenKeys(const QString& file) {
  QSettings plain(file, QSettings::IniFormat);
  QStringList values;
  for (const char* key : {"Score1", "Score2", "Score3", "Score4", "Score5", "User1", "User2", "User3", "User4", "User5"}) {
    const QVariant value = plain.value(QStringLiteral("HighScores/") + QLatin1StringView(key));
    values << (value.isValid() ? value.toString() : QStringLiteral("<missing>"));
  }
  return values;
}

class StoreTest : public ::testing::Test {
 protected:
  QTemporaryDir m_dir;
  QString File() const { return m_dir.filePath(QStringLiteral("QTR.ini")); }
};

// Every round's end and every Reset writes the ten keys, also when nothing changed: the file
// is replaced once per operation.
TEST_F(StoreTest, EveryRoundAndResetWritesTheTenKeys) {
  const QStringList empty{"0", "0", "0", "0", "0", "", "", "", "", ""};
  struct Case {
    const char* name;
    QByteArray file;  // "-": no file
    std::function<void(HighScoreTable&, IniScoreStore&)> play;
    QStringList keys;
  };
  const Case cases[] = {
      {"a round that does not enter", "[HighScores]\nScore1=300\nUser1=kept\nScore2 = 250\n",
       [](HighScoreTable& t, IniScoreStore& s) { EXPECT_EQ(RecordRoundScore(t, s, FixedClock{}, 0), 0); },
       {"300", "250", "0", "0", "0", "kept", "", "", "", ""}},
      {"a round of 0 on a fresh store", "-",
       [](HighScoreTable& t, IniScoreStore& s) { EXPECT_EQ(RecordRoundScore(t, s, FixedClock{}, 0), 0); }, empty},
      {"a Reset over a damaged file", "\x01\xff garbage [HighS\nno equals sign\n",
       [](HighScoreTable& t, IniScoreStore& s) { ResetHighScores(t, s); }, empty},
      {"a Reset over an empty file", "", [](HighScoreTable& t, IniScoreStore& s) { ResetHighScores(t, s); }, empty},
  };
  for (const Case& c : cases) {
    QFile::remove(File());
    if (c.file != "-") {
      ASSERT_TRUE(WriteFileBytes(File(), c.file));
    }
    const ino_t before = Inode(File());
    IniScoreStore store(File());
    HighScoreTable table;
    LoadHighScores(table, store);
    c.play(table, store);
    EXPECT_NE(Inode(File()), before) << c.name;  // replaced: written again
    EXPECT_EQ(TenKeys(File()), c.keys) << c.name;
    if (c.file.contains("garbage")) {
      EXPECT_TRUE(FileBytes(File()).startsWith(c.file)) << c.name;  // the rest stays as it stood
    }
  }
}

// The file as another program sees it: INI that QSettings reads without error; the group an
// earlier build kept its bookkeeping in goes at the next save, every other group and line
// stays byte for byte, and the earlier build's files beside the table are left alone.
TEST_F(StoreTest, FileAsQSettingsReadsIt) {
  const QByteArray earlier =
      "; the player's own note\n[HighScores]\nScore1=210\nUser1=2023/1/2 3:04\n"
      "[ScoreRecords]\nTaken=00ff-1 0100-2\nSet=0100-2\n[Other]\nkeep = as it is\n";
  ASSERT_TRUE(WriteFileBytes(File(), earlier));
  ASSERT_TRUE(WriteFileBytes(File() + QStringLiteral(".scores-wait-0200-3"), "[HighScores]\nScore1=5\n"));
  ASSERT_TRUE(WriteFileBytes(File() + QStringLiteral(".scores-lock"), ""));
  IniScoreStore store(File());
  HighScoreTable table;
  LoadHighScores(table, store);
  EXPECT_EQ(table.Rank(1), (HighScoreEntry{210, "2023/1/2 3:04"}));  // what the table holds stays
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 120), 2);
  const QByteArray text = FileBytes(File());
  EXPECT_FALSE(text.contains("ScoreRecords")) << text.toStdString();
  EXPECT_TRUE(text.startsWith("; the player's own note\n[HighScores]\nScore1=210\nUser1=2023/1/2 3:04\n"));
  EXPECT_TRUE(text.contains("[Other]\nkeep = as it is\n"));
  QSettings plain(File(), QSettings::IniFormat);
  EXPECT_EQ(plain.status(), QSettings::NoError);
  EXPECT_EQ(TenKeys(File()), (QStringList{"210", "120", "0", "0", "0", "2023/1/2 3:04", "2024/3/7 9:05", "", "", ""}));
  EXPECT_EQ(Names(m_dir.path()), (QStringList{"QTR.ini", "QTR.ini.lock", "QTR.ini.scores-lock",
                                              "QTR.ini.scores-wait-0200-3"}));
}

// Whatever a stamp holds comes back exactly, through the file and a new store.
TEST_F(StoreTest, TablesComeBackExactly) {
  const std::vector<std::string> stamps = {
      "<b>x</b>", "two\nlines\r\nand a return", "a, b, c", "  spaced  ", "key=value; # not a comment",
      "\"quoted\" \\ back", "@Variant(not one)", "@ByteArray(x)",
      "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xb2", std::string(150 << 10, 'm')};
  for (std::size_t first = 0; first < stamps.size(); first += 5) {
    HighScoreTable table;
    for (std::size_t i = 0; i < 5; ++i)
      table.entries[i] = {static_cast<std::int16_t>(32767 - 5000 * static_cast<int>(i)), stamps[(first + i) % stamps.size()]};
    table.entries[4].score = -32768;
    SaveThrough(File(), table);
    EXPECT_EQ(LoadThrough(File()), table);
  }
}

// Values QSettings would parse into something other than plain text are read as the text they
// are, never deserialised; score texts as a hand edit leaves them. The table held before the
// load shows which entries the load left alone.
TEST_F(StoreTest, HandEditsLoadAsQSettingsReadsThem) {
  struct Case {
    const char* name;
    const char* file;
    int rank;
    std::int16_t score;
    std::string stamp;
  };
  const Case cases[] = {
      {"unquoted blank", "[HighScores]\nScore2= 7\nUser2=x\n", 2, 7, "x"},
      {"quoted blank", "[HighScores]\nScore2=\" 7\"\n", 2, 7, ""},
      {"trailing letters", "[HighScores]\nScore2=12abc\n", 2, 12, ""},
      {"not a number", "[HighScores]\nScore2=abc\n", 2, 0, ""},
      {"signs", "[HighScores]\nScore2=-3\nScore3=+4\n", 3, 4, ""},
      {"too large keeps the entry", "[HighScores]\nScore2=99999\n", 2, 40, ""},
      {"a list", "[HighScores]\nScore2=1, 2\nUser2=a,b , c\n", 2, 1, "a, b, c"},
      {"byte array", "[HighScores]\nScore2=@ByteArray(77)\nUser2=@ByteArray(x)\n", 2, 0, "@ByteArray(x)"},
      {"variant", "[HighScores]\nScore2=@Variant(x)\nUser2=@Variant(y)\n", 2, 0, "@Variant(y)"},
      {"escapes", "[HighScores]\nUser2=\\x41\\x3042\\n\\t\n", 2, 0, "A\xe3\x81\x82\n\t"},
      {"stamp only", "[HighScores]\nUser3=2023/6/1 12:00\n", 3, 0, "2023/6/1 12:00"},
      {"byte order mark", "\xef\xbb\xbf[HighScores]\nScore2=31\n", 2, 31, ""},
      {"other groups ignored", "[Other]\nScore2=99\n[highscores]\nScore2=98\n", 2, 0, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(File(), c.file));
    IniScoreStore store(File());
    HighScoreTable table = Held();
    LoadHighScores(table, store);
    EXPECT_EQ(table.Rank(c.rank), (HighScoreEntry{c.score, c.stamp})) << c.name;
    EXPECT_EQ(table.Rank(1), (HighScoreEntry{0, ""})) << c.name;  // a missing key
  }
}

// A file QSettings cannot fully parse gives what it can, and the next save keeps every line
// it does not understand as it stood; random bytes are no score, and the first save leaves a
// file that holds the new table exactly.
TEST_F(StoreTest, DamagedFilesGiveWhatTheyCanAndKeepTheRest) {
  const QByteArray damaged =
      "[HighScores]\nScore1=210\nthis line has no equals sign\nUser1=kept\n[Broken\nScore2=170\n";
  ASSERT_TRUE(WriteFileBytes(File(), damaged));
  {
    QSettings plain(File(), QSettings::IniFormat);
    plain.allKeys();
    ASSERT_EQ(plain.status(), QSettings::FormatError);
  }
  IniScoreStore store(File());
  HighScoreTable table;
  LoadHighScores(table, store);
  EXPECT_EQ(table.Rank(1), (HighScoreEntry{210, "kept"}));
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 180), 2);
  EXPECT_EQ(LoadThrough(File()), table);
  for (const char* line : {"this line has no equals sign\n", "[Broken\nScore2=170\n"})
    EXPECT_TRUE(FileBytes(File()).contains(line)) << line;

  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    QByteArray bytes(static_cast<qsizetype>(64 + random() % 8192), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    ASSERT_TRUE(WriteFileBytes(File(), bytes));
    IniScoreStore again(File());
    HighScoreTable fresh;
    LoadHighScores(fresh, again);
    EXPECT_EQ(fresh, HighScoreTable{}) << seed;
    EXPECT_EQ(RecordRoundScore(fresh, again, FixedClock{}, 77), 1) << seed;
    EXPECT_EQ(LoadThrough(File()), AfterRecording(HighScoreTable{}, 77)) << seed;
  }
}

// A link at the table's name (a dotfile manager's) is followed: the file at its end is saved,
// the link stays a link, and nothing is made beside the link.
TEST_F(StoreTest, LinkIsFollowedAndStaysALink) {
  QDir().mkpath(m_dir.filePath(QStringLiteral("dotfiles")));
  const QString target = m_dir.filePath(QStringLiteral("dotfiles/scores.ini"));
  SaveThrough(target, Held());
  QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
  const QString link = m_dir.filePath(QStringLiteral("config/QTR.ini"));
  ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/scores.ini"), link));
  IniScoreStore store(link);
  HighScoreTable table;
  LoadHighScores(table, store);
  EXPECT_EQ(table, Held());
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 45), 2);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(LoadThrough(target), AfterRecording(Held(), 45));
  EXPECT_EQ(Names(m_dir.filePath(QStringLiteral("config"))), QStringList{QStringLiteral("QTR.ini")});
}

// A Reset empties what the table holds when it lands, and no round saved after it; a round
// of another copy saved before it goes with it.
TEST_F(StoreTest, ResetEmptiesWhatTheTableHoldsWhenItLands) {
  IniScoreStore mine(File()), theirs(File());
  HighScoreTable myTable, theirTable;
  LoadHighScores(myTable, mine);
  LoadHighScores(theirTable, theirs);
  ASSERT_EQ(RecordRoundScore(theirTable, theirs, FixedClock{}, 300), 1);
  ResetHighScores(myTable, mine);
  EXPECT_EQ(LoadThrough(File()), HighScoreTable{});
  ASSERT_EQ(RecordRoundScore(theirTable, theirs, FixedClock{}, 200), 1);  // it decides on the table as it is now
  ResetHighScores(myTable, mine);
  ASSERT_EQ(RecordRoundScore(myTable, mine, FixedClock{}, 100), 1);
  ASSERT_EQ(RecordRoundScore(theirTable, theirs, FixedClock{}, 150), 1);
  EXPECT_EQ(LoadThrough(File()), AfterRecording(AfterRecording(HighScoreTable{}, 100), 150));
}

// Another copy frozen while it holds the lock: the window never waits for it, the score waits
// in memory and is tried again while the game runs, and saved once the lock is free; at the
// end of a session that could not save, one line names what is lost, within about a second.
TEST_F(StoreTest, FrozenCopyHoldingTheLock) {
  SaveThrough(File(), Held());
  {
    ChildProcess frozen({QUINTARO_STORE_HELPER, "hold-lock", File().toStdString()});
    std::string line;
    ASSERT_TRUE(frozen.ReadLine(&line) && line == "locked");
    IniScoreStore store(File());
    HighScoreTable table;
    LoadHighScores(table, store);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 55), 1);
    EXPECT_LT(clock.elapsed(), 500);  // no wait a player would feel
    EXPECT_EQ(testing::TableOfBytes(FileBytes(File())), Held());
    // The errors of the session at the end, from a copy of its own that ends while frozen holds on.
    const QString errors = m_dir.filePath(QStringLiteral("errors"));
    ChildProcess session({QUINTARO_STORE_HELPER, "play", File().toStdString(), "480"}, nullptr, errors.toStdString());
    clock.restart();
    EXPECT_EQ(session.ReadAllLines().back(), "ended");
    EXPECT_TRUE(session.ExitedWith(0));
    EXPECT_LT(clock.elapsed(), 3000);
    const QByteArray told = FileBytes(errors);
    EXPECT_EQ(told, "quintaro: high scores not saved: the score 480 of 2024/3/7 9:05, the score 470 of "
                    "2024/3/7 9:05, a Reset, the score 460 of 2024/3/7 9:05 (another copy of the game holds " +
                        File().toUtf8() + ".lock)\n");
    frozen.Kill();
    frozen.Wait();
    // The retry while the game runs: the event loop's timer, with no call of the game's.
    for (int i = 0; i < 200 && LoadThrough(File()) == Held(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(testing::TableOfBytes(FileBytes(File())), AfterRecording(Held(), 55));
  }
}

// Where the user's table is: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config,
// with the home folder from the password database when HOME is unset or relative.
TEST(UsersFile, IsQtrIniInTheConfigurationFolder) {
  const QByteArray home = ::getpwuid(::getuid())->pw_dir;
  struct Case {
    const char* config;  // nullptr: unset
    const char* homeVariable;
    QString expected;
  };
  const Case cases[] = {
      {"/a/config", "/h", QStringLiteral("/a/config/QTR.ini")},
      {"relative/config", "/h", QStringLiteral("/h/.config/QTR.ini")},
      {nullptr, "/h/", QStringLiteral("/h/.config/QTR.ini")},
      {nullptr, "relative", QDir::cleanPath(QString::fromLocal8Bit(home) + QStringLiteral("/.config/QTR.ini"))},
      {nullptr, nullptr, QDir::cleanPath(QString::fromLocal8Bit(home) + QStringLiteral("/.config/QTR.ini"))},
  };
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
  for (const Case& c : cases) {
    c.config ? qputenv("XDG_CONFIG_HOME", c.config) : qunsetenv("XDG_CONFIG_HOME");
    c.homeVariable ? qputenv("HOME", c.homeVariable) : qunsetenv("HOME");
    EXPECT_EQ(store::UserFileName(), c.expected) << (c.config ? c.config : "-") << " " << (c.homeVariable ? c.homeVariable : "-");
  }
  qputenv("XDG_CONFIG_HOME", savedConfig);
  qputenv("HOME", savedHome);
}

}  // namespace
}  // namespace quintaro
