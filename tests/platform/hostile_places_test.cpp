// SPDX-License-Identifier: MIT
// The table's file and its folder in states that real systems produce. Each case is one
// session of the game in a child process (the table loaded, a round recorded, the program
// ended): it never hangs or crashes, never writes to or replaces anything but a regular file,
// loses no score that could be kept, and says once on standard error why scores are not kept
// when they cannot be.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>

#include "child_process.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::AfterRecording;
using testing::ChildProcess;
using testing::FileBytes;
using testing::LoadThrough;
using testing::SaveThrough;
using testing::WriteFileBytes;

constexpr const char* kTold = "quintaro: high scores are not kept: ";
constexpr std::int16_t kTotal = 45;

HighScoreTable Held() {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(60 - 10 * rank), "held"};
  return table;
}

std::string ReadText(const QString& path) { return FileBytes(path).toStdString(); }

int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct Node {
  mode_t mode;
  dev_t rdev;
  ino_t inode;
  off_t size;
  timespec modified;
  bool operator==(const Node& o) const {
    return mode == o.mode && rdev == o.rdev && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::optional<Node> NodeAt(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return Node{info.st_mode, info.st_rdev, info.st_ino, info.st_size, info.st_mtim};
}

bool Mknod(const QString& path, unsigned major, unsigned minor) {
  return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

bool Link(const QString& target, const QString& link) {
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool MakeSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

QStringList WaitingScores(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("*.scores-wait-*")}, QDir::Files | QDir::Hidden);
}

struct Session {
  std::vector<std::string> lines;
  std::string errors;
  bool exited = false;
  double seconds = 0;
};

// One session of the game through the store helper; its standard error is kept in `scratch`.
// `shell` runs first, in the shell that then becomes the helper.
Session Play(const QString& scratch, const std::string& file, std::int16_t total,
             const std::string& shell = ":") {
  const QString errors = scratch + QStringLiteral("/errors");
  const auto start = std::chrono::steady_clock::now();
  ChildProcess child({"/bin/sh", "-c", shell + "; exec \"$0\" \"$@\"", QUINTARO_STORE_HELPER,
                      "play", file, std::to_string(total)},
                     nullptr, errors.toStdString());
  Session session;
  std::string line;
  while (child.ReadLine(&line, 10000)) session.lines.push_back(line);
  session.exited = child.ExitedWith(0);
  session.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  session.errors = ReadText(errors);
  QFile::remove(errors);
  return session;
}

struct Place {
  const char* name;
  // Makes the place in the folder; false when this machine does not allow it.
  std::function<bool(const QString& dir, const QString& file)> make;
  int rank;   // the rank the score takes in the table as read
  bool told;  // whether the session says that scores are not kept
  // What must hold afterwards; empty text when it does.
  std::function<std::string(const QString& dir, const QString& file)> check;
  const char* shell = ":";  // run before the session, in the shell that becomes it
};

std::ostream& operator<<(std::ostream& out, const Place& place) { return out << place.name; }

std::string Expect(bool holds, const std::string& what) { return holds ? std::string() : what; }

std::string ScoreSavedIn(const QString& path, const HighScoreTable& before) {
  return Expect(QFileInfo(path).isFile() && LoadThrough(path) == AfterRecording(before, kTotal) &&
                    WaitingScores(QFileInfo(path).path()).isEmpty(),
                "the score is not in " + path.toStdString());
}

// A node that is not a regular file: after the session it is still the very same node.
Place NotAFile(const char* name, std::function<bool(const QString&, const QString&)> make,
               const char* node) {
  auto before = std::make_shared<std::optional<Node>>();
  return {name,
          [make, before, node](const QString& dir, const QString& file) {
            if (!make(dir, file)) return false;
            *before = NodeAt(dir + u'/' + QLatin1StringView(node));
            return before->has_value();
          },
          1, true,
          [before, node](const QString& dir, const QString&) {
            return Expect(NodeAt(dir + u'/' + QLatin1StringView(node)) == **before,
                          std::string(node) + " was changed");
          }};
}

const QByteArray& HeldBytes() {
  static const QByteArray bytes = [] {
    QTemporaryDir dir;
    SaveThrough(dir.filePath(QStringLiteral("t.ini")), Held());
    return FileBytes(dir.filePath(QStringLiteral("t.ini")));
  }();
  return bytes;
}

HighScoreTable LongHeld() {
  HighScoreTable table = Held();
  for (HighScoreEntry& entry : table.entries) entry.stamp = std::string(800, 'l');
  return table;
}

const auto kChar = [](const QString& dir, const QString&) {
  return Mknod(dir + QStringLiteral("/dev"), 1, 3);  // the numbers of the null device
};
const auto kZero = [](const QString& dir, const QString&) {
  return Mknod(dir + QStringLiteral("/dev"), 1, 5);  // an endless device
};
const auto kFifo = [](const QString& dir, const QString&) {
  return ::mkfifo(QFile::encodeName(dir + QStringLiteral("/dev")).constData(), 0644) == 0;
};
const auto kLinked = [](std::function<bool(const QString&, const QString&)> make) {
  return [make](const QString& dir, const QString& file) {
    return make(dir, file) && Link(QStringLiteral("dev"), file);
  };
};
const auto kInPlace = [](std::function<bool(const QString&, const QString&)> make) {
  return [make](const QString& dir, const QString& file) {
    return make(dir, file) &&
           std::rename(QFile::encodeName(dir + QStringLiteral("/dev")).constData(),
                       QFile::encodeName(file).constData()) == 0;
  };
};

const Place kPlaces[] = {
    {"ordinary file", [](const QString&, const QString& file) { return WriteFileBytes(file, HeldBytes()); },
     2, false, [](const QString&, const QString& file) { return ScoreSavedIn(file, Held()); }},
    {"link to a regular file",
     [](const QString& dir, const QString& file) {
       return WriteFileBytes(dir + QStringLiteral("/real.ini"), HeldBytes()) &&
              Link(QStringLiteral("real.ini"), file);
     },
     2, false,
     [](const QString& dir, const QString& file) {
       return QFileInfo(file).isSymLink() ? ScoreSavedIn(dir + QStringLiteral("/real.ini"), Held())
                                          : "the link was replaced";
     }},
    NotAFile("link to a character device", kLinked(kChar), "dev"),
    NotAFile("character device in its place", kInPlace(kChar), "QTR.ini"),
    NotAFile("link to an endless device", kLinked(kZero), "dev"),
    NotAFile("FIFO in its place", kInPlace(kFifo), "QTR.ini"),
    NotAFile("link to a FIFO", kLinked(kFifo), "dev"),
    NotAFile("socket in its place",
             [](const QString&, const QString& file) { return MakeSocket(file); }, "QTR.ini"),
    NotAFile("directory in its place",
             [](const QString&, const QString& file) { return QDir().mkpath(file); }, "QTR.ini"),
    NotAFile("file over the 1 MiB limit",
             [](const QString&, const QString& file) {
               return WriteFileBytes(file, HeldBytes() + QByteArray(1 << 20, ';'));
             },
             "QTR.ini"),
    {"dangling link, its folder there",
     [](const QString& dir, const QString& file) {
       return QDir().mkpath(dir + QStringLiteral("/sub")) &&
              Link(QStringLiteral("sub/target.ini"), file);
     },
     1, false,
     [](const QString& dir, const QString& file) {
       return QFileInfo(file).isSymLink()
                  ? ScoreSavedIn(dir + QStringLiteral("/sub/target.ini"), HighScoreTable{})
                  : "the link was replaced";
     }},
    {"dangling link, no folder",
     [](const QString&, const QString& file) { return Link(QStringLiteral("none/target.ini"), file); },
     1, true,
     [](const QString& dir, const QString& file) {
       return Expect(QFileInfo(file).isSymLink() &&
                         QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                             QDir::System) == QStringList{QStringLiteral("QTR.ini")},
                     "something was created");
     }},
    // Root may write it, but the player made it read-only to keep it.
    {"read-only file",
     [](const QString&, const QString& file) {
       return WriteFileBytes(file, HeldBytes()) &&
              ::chmod(QFile::encodeName(file).constData(), 0444) == 0;
     },
     2, true,
     [](const QString& dir, const QString& file) {
       return Expect(FileBytes(file) == HeldBytes() && (NodeAt(file)->mode & 07777) == 0444 &&
                         WaitingScores(dir).isEmpty(),
                     "the read-only file was saved over");
     }},
    // The write of the table fails under the limit (SIGXFSZ is ignored, as the game does);
    // the score waits in a record small enough to be written.
    {"file size limit below the table",
     [](const QString&, const QString& file) {
       SaveThrough(file, LongHeld());
       return true;
     },
     2, false,
     [](const QString& dir, const QString& file) {
       // Looked at before the load, whose store takes the waiting score in.
       const bool waits = WaitingScores(dir).size() == 1 && QFileInfo(file).size() > 4000;
       return Expect(waits && LoadThrough(file) == AfterRecording(LongHeld(), kTotal),
                     "the score does not wait beside the untouched table");
     },
     "ulimit -f 1"},
    // A lock that can never be taken: the score waits beside the table, which is left alone,
    // and the session says why it is not saved.
    {"directory in place of the lock",
     [](const QString&, const QString& file) {
       return WriteFileBytes(file, HeldBytes()) &&
              QDir().mkpath(file + QStringLiteral(".scores-lock"));
     },
     2, true,
     [](const QString& dir, const QString& file) {
       return Expect(FileBytes(file) == HeldBytes() && WaitingScores(dir).size() == 1 &&
                         LoadThrough(file) == AfterRecording(Held(), kTotal),
                     "the score does not wait beside the untouched table");
     }},
};

struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    std::string name = row.param.name;
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
  }
};

class HostilePlace : public ::testing::TestWithParam<Place> {};

TEST_P(HostilePlace, OneSession) {
  const Place& place = GetParam();
  QTemporaryDir root;
  const QString dir = root.filePath(QStringLiteral("config"));
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString file = dir + QStringLiteral("/QTR.ini");
  if (!place.make(dir, file)) GTEST_SKIP() << "this machine does not allow making it";

  const Session session = Play(root.path(), file.toStdString(), kTotal, place.shell);
  ASSERT_TRUE(session.exited) << session.errors;
  ASSERT_EQ(session.lines.size(), 3u) << session.errors;
  EXPECT_EQ(session.lines[1], "rank " + std::to_string(place.rank));
  // The player would feel a freeze; the lock is waited for a second at most.
  EXPECT_LT(session.seconds, 5.0);
  EXPECT_EQ(CountOf(session.errors, kTold), place.told ? 1 : 0) << session.errors;
  EXPECT_EQ(place.check(dir, file), "");
  std::cout << place.name << ": " << session.seconds << " s; " << session.errors;
}

INSTANTIATE_TEST_SUITE_P(Places, HostilePlace, ::testing::ValuesIn(kPlaces),
                         RowName());

// A copy stopped (SIGSTOP) while it holds the lock, just before its rename: another copy's
// score waits instead of being saved without the lock, the stopped copy's rename, when it
// resumes, does not wipe it, and the next save puts both in the table.
TEST(HostileCopies, StoppedCopyHoldingTheLockLosesNoScore) {
  QTemporaryDir dir, scratch;
  const QString file = dir.filePath(QStringLiteral("QTR.ini"));
  SaveThrough(file, Held());
  const QByteArray held = FileBytes(file);
  ChildProcess stopped({QUINTARO_STORE_HELPER, "hold-update", file.toStdString(), "300"});
  std::string line;
  ASSERT_TRUE(stopped.ReadLine(&line) && line == "ready") << line;
  stopped.Signal(SIGSTOP);

  const Session other = Play(scratch.path(), file.toStdString(), kTotal);
  ASSERT_TRUE(other.exited);
  EXPECT_EQ(other.lines.at(1), "rank 2");
  EXPECT_LT(other.seconds, 5.0);
  std::cout << "stopped copy: the other copy's whole session took " << other.seconds << " s\n";
  EXPECT_EQ(FileBytes(file), held);
  EXPECT_EQ(WaitingScores(dir.path()).size(), 1);

  stopped.Signal(SIGCONT);
  stopped.Send('g');
  ASSERT_TRUE(stopped.ReadLine(&line) && line == "ended") << line;
  ASSERT_TRUE(stopped.ExitedWith(0));
  HighScoreTable both = Held();
  OfferScore(both, {300, "held"});
  EXPECT_EQ(LoadThrough(file), AfterRecording(both, kTotal));  // the waiting score is seen

  QSettingsStore next(file);  // the next save of any copy takes it in
  HighScoreTable table;
  EXPECT_EQ(RecordRoundScore(table, next, testing::FixedClock{}, 0), 0);
  EXPECT_TRUE(WaitingScores(dir.path()).isEmpty());
  QTemporaryDir plain;  // the file itself, with no waiting score beside it
  ASSERT_TRUE(WriteFileBytes(plain.filePath(QStringLiteral("QTR.ini")), FileBytes(file)));
  EXPECT_EQ(LoadThrough(plain.filePath(QStringLiteral("QTR.ini"))), AfterRecording(both, kTotal));
}

// A program that does not take the lock changes the file while a copy holds an update: the
// copy never renames its table over that change, and its score waits for the next save.
TEST(HostileCopies, FileChangedDuringAnUpdateIsNotSavedOver) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("QTR.ini"));
  SaveThrough(file, Held());
  ChildProcess copy({QUINTARO_STORE_HELPER, "hold-update", file.toStdString(), "300"});
  std::string line;
  ASSERT_TRUE(copy.ReadLine(&line) && line == "ready") << line;
  HighScoreTable edited;
  edited.entries[0] = {400, "edited"};
  QTemporaryDir other;
  SaveThrough(other.filePath(QStringLiteral("t.ini")), edited);
  ASSERT_TRUE(WriteFileBytes(file, FileBytes(other.filePath(QStringLiteral("t.ini")))));
  copy.Send('g');
  ASSERT_TRUE(copy.ReadLine(&line) && line == "ended") << line;
  ASSERT_TRUE(copy.ExitedWith(0));
  // Its last try at exit saved the waiting score over the changed file, not its own table.
  HighScoreTable expected = edited;
  OfferScore(expected, {300, "held"});
  EXPECT_EQ(LoadThrough(file), expected);
  EXPECT_TRUE(WaitingScores(dir.path()).isEmpty());
}

// Where the user's file is: a relative XDG_CONFIG_HOME is ignored, the home folder comes from
// the password database when HOME is unset or relative, and with no place at all the game
// plays without saving and says so once.
struct Where {
  const char* name;
  std::vector<std::string> environment;  // "@" stands for the test's folder
  std::string uid;                       // "-" keeps the test's own
  std::string file;                      // "@" as above, "~" the password database's home
  bool told;
};

std::ostream& operator<<(std::ostream& out, const Where& where) { return out << where.name; }

std::string Fill(std::string text, const std::string& dir) {
  if (!text.empty() && text[0] == '@') text.replace(0, 1, dir);
  if (!text.empty() && text[0] == '~') {
    const passwd* user = ::getpwuid(::getuid());
    text.replace(0, 1, user ? user->pw_dir : "");
  }
  return text;
}

const Where kWheres[] = {
    {"absolute XDG_CONFIG_HOME", {"XDG_CONFIG_HOME=@/x", "HOME=@/h"}, "-", "@/x/QTR.ini", false},
    {"relative XDG_CONFIG_HOME", {"XDG_CONFIG_HOME=x", "HOME=@/h"}, "-", "@/h/.config/QTR.ini", false},
    {"HOME unset", {}, "-", "~/.config/QTR.ini", false},
    {"relative HOME", {"HOME=h", "XDG_CONFIG_HOME=x"}, "-", "~/.config/QTR.ini", false},
    // A user with no entry in the password database, as in some containers.
    {"no place at all", {"XDG_CONFIG_HOME=x"}, "54321", "", true},
};

class UsersFile : public ::testing::TestWithParam<Where> {};

TEST_P(UsersFile, IsFoundOrNotUsed) {
  const Where& where = GetParam();
  if (where.uid != "-" && ::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  if (where.uid != "-" && ::getpwuid(static_cast<uid_t>(std::stoul(where.uid))))
    GTEST_SKIP() << "that user exists here";
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  std::vector<std::string> environment;
  for (const std::string& entry : where.environment)
    environment.push_back(entry.substr(0, entry.find('=') + 1) +
                          Fill(entry.substr(entry.find('=') + 1), dir.path().toStdString()));
  const QString errors = dir.filePath(QStringLiteral("errors"));
  ChildProcess child({QUINTARO_STORE_HELPER, "where", where.uid}, &environment,
                     errors.toStdString());
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line));
  EXPECT_TRUE(child.ExitedWith(0));
  EXPECT_EQ(line, "file " + Fill(where.file, dir.path().toStdString()));
  EXPECT_EQ(CountOf(ReadText(errors), kTold), where.told ? 1 : 0) << ReadText(errors);
}

INSTANTIATE_TEST_SUITE_P(Environments, UsersFile, ::testing::ValuesIn(kWheres),
                         RowName());

// The real program, where start-up and signals matter: under a file size limit smaller than
// the table it does not die of SIGXFSZ, and with a FIFO in place of the table it starts
// instead of waiting for a writer forever.
struct Start {
  const char* name;
  std::function<bool(const QString& config)> make;
  const char* shell;  // run before the game
  bool told;
};

std::ostream& operator<<(std::ostream& out, const Start& start) { return out << start.name; }

HighScoreTable LongTable() {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(100 - rank), std::string(800, 'l')};
  return table;
}

const Start kStarts[] = {
    {"file size limit below the table",
     [](const QString& config) {
       SaveThrough(config + QStringLiteral("/QTR.ini"), LongTable());
       return true;
     },
     "ulimit -f 1", false},
    {"FIFO in place of the table",
     [](const QString& config) {
       return ::mkfifo(QFile::encodeName(config + QStringLiteral("/QTR.ini")).constData(), 0644) == 0;
     },
     ":", true},
};

bool IgnoresSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

class RealGame : public ::testing::TestWithParam<Start> {};

TEST_P(RealGame, StartsAndRuns) {
  const Start& start = GetParam();
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("config"));
  ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(dir.filePath(QStringLiteral("tmp"))) &&
              QDir().mkpath(dir.filePath(QStringLiteral("run"))));
  ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700);
  ASSERT_TRUE(start.make(config));
  const auto before = NodeAt(config + QStringLiteral("/QTR.ini"));
  const std::string d = dir.path().toStdString();
  const std::vector<std::string> environment = {
      "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + d + "/config", "HOME=" + d,
      "TMPDIR=" + d + "/tmp", "XDG_RUNTIME_DIR=" + d + "/run", "PATH=/usr/bin:/bin"};
  const QString errors = dir.filePath(QStringLiteral("errors"));
  ChildProcess game({"/bin/sh", "-c", std::string(start.shell) + "; exec \"$0\"", QUINTARO_GAME},
                    &environment, errors.toStdString());
  ASSERT_TRUE(game.Started());
  // Long enough to start and load the table; a window that never came would still be loading.
  for (int i = 0; i < 30 && game.Running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(game.Running()) << "ended with status " << game.Wait() << ": " << ReadText(errors);
  // The game itself ignores SIGXFSZ, so that a write past the limit fails and the score
  // waits (the sessions above); it is not inherited from here.
  EXPECT_TRUE(IgnoresSignal(::getpid(), SIGXFSZ) == false);
  EXPECT_TRUE(IgnoresSignal(game.Pid(), SIGXFSZ));
  if (start.told) {
    for (int i = 0; i < 50 && CountOf(ReadText(errors), kTold) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(CountOf(ReadText(errors), kTold), start.told ? 1 : 0) << ReadText(errors);
  game.Signal(SIGTERM);
  const int status = game.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(NodeAt(config + QStringLiteral("/QTR.ini")), before);
}

INSTANTIATE_TEST_SUITE_P(Starts, RealGame, ::testing::ValuesIn(kStarts),
                         RowName());

}  // namespace
}  // namespace quintaro
