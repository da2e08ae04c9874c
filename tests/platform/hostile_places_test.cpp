// SPDX-License-Identifier: MIT
// Places where the table cannot be kept, rare or contrived: a read-only file, a folder the
// player cannot write, something other than a regular file, a file over 1 MiB, a link into
// another user's folder. Each case is one session of the game in a child process (the table
// loaded, two rounds, a Reset, a round, the end): the session's table lives in memory (its
// scores build up, the Reset empties it), one line on standard error says why, and nothing
// in the place is created, removed, renamed or changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "child_process.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::ChildProcess;
using testing::FileBytes;
using testing::SaveThrough;
using testing::WriteFileBytes;

constexpr uid_t kPlayer = 65534, kOtherUser = 65533;

struct Place {
  const char* name;
  // Makes the place in `dir` and returns the name the session is given.
  std::function<QString(const QString& dir)> make;
  bool asPlayer = false;  // root ignores permissions: the session runs as an unprivileged user
  bool rootMakes = false;  // only root may make the place (a device node, another user's folder)
};

std::ostream& operator<<(std::ostream& out, const Place& place) { return out << place.name; }

HighScoreTable Low() {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(100 - rank), "low"};
  return table;
}

QString Table(const QString& dir) {
  const QString file = dir + QStringLiteral("/QTR.ini");
  SaveThrough(file, Low());
  QFile::remove(file + QStringLiteral(".lock"));
  return file;
}

int Mode(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode); }

const Place kPlaces[] = {
    {"read-only file for its player",
     [](const QString& dir) { return Table(dir); }, true},  // root's 0644
    {"no write bit",
     [](const QString& dir) {
       const QString file = Table(dir);
       Mode(file, 0444);
       return file;
     }},
    {"folder the player cannot write",
     [](const QString& dir) {
       const QString file = Table(dir);
       Mode(file, 0666);
       Mode(dir, 0555);
       return file;
     },
     true},
    {"directory in place of the file",
     [](const QString& dir) {
       QDir().mkpath(dir + QStringLiteral("/QTR.ini"));
       WriteFileBytes(dir + QStringLiteral("/QTR.ini/inside"), "keep");
       return dir + QStringLiteral("/QTR.ini");
     }},
    {"FIFO in place of the file",
     [](const QString& dir) {
       ::mkfifo(QFile::encodeName(dir + QStringLiteral("/QTR.ini")).constData(), 0644);
       return dir + QStringLiteral("/QTR.ini");
     }},
    {"device node in place of the file",
     [](const QString& dir) {  // a null device of the test's own
       ::mknod(QFile::encodeName(dir + QStringLiteral("/QTR.ini")).constData(), S_IFCHR | 0666, makedev(1, 3));
       return dir + QStringLiteral("/QTR.ini");
     },
     false, true},
    {"file over 1 MiB",
     [](const QString& dir) {
       const QString file = dir + QStringLiteral("/QTR.ini");
       WriteFileBytes(file, "[HighScores]\nScore1=50\n[Other]\nbig=" + QByteArray(1 << 20, 'v') + '\n');
       return file;
     }},
    {"plain file where the folder should be",
     [](const QString& dir) {
       WriteFileBytes(dir + QStringLiteral("/config"), "not a folder");
       return dir + QStringLiteral("/config/QTR.ini");
     }},
    {"link into another user's folder",
     [](const QString& dir) {
       const QString theirs = dir + QStringLiteral("/theirs");
       QDir().mkpath(theirs);
       Table(theirs);
       ::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser);
       QFile::link(theirs + QStringLiteral("/QTR.ini"), dir + QStringLiteral("/QTR.ini"));
       return dir + QStringLiteral("/QTR.ini");
     },
     false, true},
};

// Every node under `dir` with what tells it changed.
std::map<QString, std::string> Snapshot(const QString& dir) {
  std::map<QString, std::string> nodes;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    nodes[path] = std::to_string(info.st_ino) + " " + std::to_string(info.st_mode) + " " +
                  std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_nsec) +
                  (S_ISREG(info.st_mode) && info.st_size < 4096 ? " " + FileBytes(path).toStdString() : "");
  }
  return nodes;
}

class HostilePlace : public ::testing::TestWithParam<Place> {};

TEST_P(HostilePlace, SessionInMemoryAndNothingTouched) {
  if (GetParam().asPlayer && ::geteuid() != 0) GTEST_SKIP() << "needs root, to run the session as another user";
  if (GetParam().rootMakes && ::geteuid() != 0) GTEST_SKIP() << "needs root, to make the place (mknod, chown)";
  QTemporaryDir scratch;
  const QString dir = scratch.filePath(QStringLiteral("place"));
  ASSERT_TRUE(QDir().mkpath(dir));
  ::chmod(QFile::encodeName(scratch.path()).constData(), 0755);
  const QString name = GetParam().make(dir);
  const auto before = Snapshot(dir);
  const std::string errors = scratch.filePath(QStringLiteral("errors")).toStdString();
  std::vector<std::string> command{QUINTARO_STORE_HELPER, "play", name.toStdString(), "480"};
  if (GetParam().asPlayer) command.insert(command.begin() + 1, {"as", std::to_string(kPlayer)});
  ChildProcess session(command, nullptr, errors);
  ASSERT_TRUE(session.Started());
  std::vector<std::string> report = session.ReadAllLines();
  ASSERT_TRUE(session.ExitedWith(0));
  ASSERT_EQ(report.size(), 6u);
  report.erase(report.begin());  // what it loaded
  EXPECT_EQ(report, (std::vector<std::string>{"rank 1", "rank 2", "reset", "rank 1", "ended"}));
  const QByteArray told = FileBytes(QString::fromStdString(errors));
  EXPECT_EQ(told.count("high scores are kept for this session only"), 1) << told.toStdString();
  EXPECT_EQ(told.count('\n'), 1) << told.toStdString();
  EXPECT_EQ(Snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Places, HostilePlace, ::testing::ValuesIn(kPlaces), [](const auto& row) {
  std::string name = row.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace quintaro
