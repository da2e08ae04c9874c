// SPDX-License-Identifier: MIT
// Settings files this program would never write, and places it cannot write to: the game
// loads what it can, plays and records with no message, and never damages a good file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "helper_mode.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::AfterRecording;
using testing::ChildProcess;
using testing::FileBytes;
using testing::FixedClock;
using testing::LoadThrough;
using testing::SaveThrough;
using testing::WriteFileBytes;

const std::string kNow = "2024/3/7 9:05";

HighScoreTable Held() {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(60 - 10 * rank), "held"};
  return table;
}

class FaultTest : public ::testing::Test {
 protected:
  QTemporaryDir m_dir;
  QString File() const { return m_dir.filePath(QStringLiteral("QTR.ini")); }
  QStringList Entries() const {
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
  }
};

// How the store reads values QSettings would parse into something other than plain text
// (they are read as the text they are, never deserialised), and the score texts of
// Loading.StoredScoreTexts as they arrive from a real file. The table
// held before the load shows which entries the load left alone.
TEST_F(FaultTest, ValuesOtherWritersLeave) {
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
      {"exponent", "[HighScores]\nScore2=1e3\n", 2, 1, ""},
      {"signs", "[HighScores]\nScore2=-3\nScore3=+4\n", 3, 4, ""},
      {"too large keeps the entry", "[HighScores]\nScore2=99999\n", 2, 40, ""},
      {"empty", "[HighScores]\nScore2=\n", 2, 0, ""},
      {"a list", "[HighScores]\nScore2=1, 2\nUser2=a,b , c\n", 2, 1, "a, b, c"},
      {"byte array", "[HighScores]\nScore2=@ByteArray(77)\nUser2=@ByteArray(x)\n", 2, 0, "@ByteArray(x)"},
      {"rectangle", "[HighScores]\nScore2=@Rect(1 2 3 4)\nUser2=@Size(1 2)\n", 2, 0, "@Size(1 2)"},
      {"variant", "[HighScores]\nScore2=@Variant(x)\nUser2=@Variant(y)\n", 2, 0, "@Variant(y)"},
      {"invalid reads as missing", "[HighScores]\nScore2=@Invalid()\n", 2, 0, ""},
      {"escapes", "[HighScores]\nUser2=\\x41\\x3042\\n\\t\n", 2, 0, "A\xe3\x81\x82\n\t"},
      {"stamp only", "[HighScores]\nUser3=2023/6/1 12:00\n", 3, 0, "2023/6/1 12:00"},
      {"byte order mark", "\xef\xbb\xbf[HighScores]\nScore2=31\n", 2, 31, ""},
      {"other groups ignored", "[Other]\nScore2=99\n[highscores]\nScore2=98\n", 2, 0, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(File(), c.file));
    QSettingsStore store(File());
    HighScoreTable table = Held();
    LoadHighScores(table, store);
    EXPECT_EQ(table.Rank(c.rank), (HighScoreEntry{c.score, c.stamp})) << c.name;
    EXPECT_EQ(table.Rank(1), (HighScoreEntry{0, ""})) << c.name;  // a missing key
  }
}

// A file QSettings cannot fully parse gives what it can, and the next save keeps every
// line it does not understand as it stood: the player gets back what survived and a table
// that works again.
TEST_F(FaultTest, DamagedFileGivesWhatItCanAndKeepsTheRest) {
  const QByteArray damaged =
      "[HighScores]\nScore1=210\nthis line has no equals sign\nUser1=kept\n[Broken\nScore2=170\n";
  ASSERT_TRUE(WriteFileBytes(File(), damaged));
  {
    QSettings plain(File(), QSettings::IniFormat);
    plain.allKeys();
    plain.sync();
    ASSERT_EQ(plain.status(), QSettings::FormatError);
  }
  QSettingsStore store(File());
  HighScoreTable table;
  LoadHighScores(table, store);
  EXPECT_EQ(table.Rank(1), (HighScoreEntry{210, "kept"}));
  EXPECT_EQ(table.Rank(2), (HighScoreEntry{0, ""}));
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 180), 2);
  ASSERT_TRUE(store.SaveWaiting(std::chrono::seconds(5)));

  EXPECT_EQ(testing::TableInFileAlone(File()), table);
  const QByteArray bytes = FileBytes(File());
  for (const char* line : {"this line has no equals sign\n", "[Broken\nScore2=170\n"})
    EXPECT_TRUE(bytes.contains(line)) << line << " in " << bytes.toStdString();
}

// Random bytes where the file should be: nothing of them is a score, the game plays on, and
// its first save leaves a file that holds the new table exactly.
TEST_F(FaultTest, FileOfRandomBytes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    QByteArray bytes(static_cast<qsizetype>(64 + random() % 8192), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    ASSERT_TRUE(WriteFileBytes(File(), bytes));
    QSettingsStore store(File());
    HighScoreTable table;
    LoadHighScores(table, store);
    EXPECT_EQ(table, HighScoreTable{}) << seed;
    EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 77), 1) << seed;
    EXPECT_EQ(LoadThrough(File()), AfterRecording(HighScoreTable{}, 77)) << seed;
  }
}

// A directory where the file should be cannot be read: the table keeps what it held, the
// game records in memory, and nothing is put in its place.
TEST_F(FaultTest, DirectoryInPlaceOfTheFile) {
  ASSERT_TRUE(QDir().mkpath(File()));
  ASSERT_TRUE(WriteFileBytes(File() + QStringLiteral("/inside"), "keep"));
  QSettingsStore store(File());
  HighScoreTable table = Held();
  LoadHighScores(table, store);
  EXPECT_EQ(table, Held());
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 55), 1);
  EXPECT_EQ(table, AfterRecording(Held(), 55));
  ResetHighScores(table, store);
  EXPECT_TRUE(QFileInfo(File()).isDir());
  EXPECT_EQ(FileBytes(File() + QStringLiteral("/inside")), "keep");
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("QTR.ini")});
}

// A plain file stands where the configuration directory should be, so the settings path
// can never be created, even by root: the game starts on an empty table, records and resets
// with no message, and the plain file is left as it was.
TEST_F(FaultTest, PlainFileWhereTheDirectoryShouldBe) {
  const QString blocker = m_dir.filePath(QStringLiteral("config"));
  ASSERT_TRUE(WriteFileBytes(blocker, "not a directory"));
  QSettingsStore store(blocker + QStringLiteral("/QTR.ini"));
  HighScoreTable table;
  LoadHighScores(table, store);
  EXPECT_EQ(table, HighScoreTable{});
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 240), 1);
  EXPECT_EQ(RecordRoundScore(table, store, FixedClock{}, 260), 1);
  ResetHighScores(table, store);
  EXPECT_EQ(table, HighScoreTable{});
  EXPECT_EQ(FileBytes(blocker), "not a directory");
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("config")});
}

// A table kept in a file the settings path links to: saves go to the file linked to, and
// the link stays a link.
TEST_F(FaultTest, LinkedFileStaysALink) {
  const QString target = m_dir.filePath(QStringLiteral("elsewhere.ini"));
  SaveThrough(target, Held());
  ASSERT_TRUE(QFile::link(target, File()));
  QSettingsStore store(File());
  HighScoreTable table;
  LoadHighScores(table, store);
  EXPECT_EQ(table, Held());
  ASSERT_EQ(RecordRoundScore(table, store, FixedClock{}, 45), 2);
  EXPECT_TRUE(QFileInfo(File()).isSymLink());
  EXPECT_EQ(LoadThrough(target), AfterRecording(Held(), 45));
}

// The helper plays each fault through in a process of its own (a file system mounted for
// it alone, a file size limit, or root given up) and reports FAIL with the reason.
class HelperFault : public FaultTest {
 protected:
  void Run(const char* mode, bool mayBeUnsupported) {
    testing::RunHelperMode(mode, m_dir.path(),
                           mayBeUnsupported ? "no file system of our own can be mounted here" : nullptr);
  }
};

TEST_F(HelperFault, FullFileSystem) { Run("full-tmpfs", true); }
TEST_F(HelperFault, ReadOnlyFileSystem) { Run("readonly-tmpfs", true); }
// Stands in for a full disk on machines where nothing can be mounted.
TEST_F(HelperFault, FileSizeLimit) { Run("file-size-limit", false); }
TEST_F(HelperFault, NoPermission) { Run("no-permission", false); }
// A save that would pass the 1 MiB the game reads is not written; the score waits.
TEST_F(HelperFault, TableAtTheSizeLimit) { Run("oversized-table", false); }

}  // namespace
}  // namespace quintaro
