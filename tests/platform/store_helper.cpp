// SPDX-License-Identifier: MIT
// The other copy of the game in the platform tests: it saves, records, holds the lock, or
// plays a session through, and reports on its output.
//
//   store_helper save-loop <file> <first generation> <padding>
//   store_helper record <file> <seed> <index> <processes> <count>
//   store_helper hold-lock <file>
//   store_helper play <file> <total>  (the table loaded; total, total - 10, a Reset, total - 20)
//   store_helper full-disk <dir>            (exit 77: no file system can be mounted here)
//   store_helper file-size-limit <dir>
//   store_helper as <uid> <mode> <arguments>   (the mode as that user)
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <numeric>
#include <random>
#include <sched.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/score_changes.h"
#include "store_fixtures.h"

namespace quintaro::testing {
namespace {

constexpr int kUnsupported = 77;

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
  for (std::size_t i = static_cast<std::size_t>(index); i < all.size(); i += static_cast<std::size_t>(processes))
    mine.push_back(all[i]);
  return mine;
}

int SaveLoop(const QString& file, long first, std::size_t padding) {
  IniScoreStore store(file);
  for (long g = first;; ++g) {
    {
      const StoreUpdate update(store);
      SaveHighScores(GenerationTable(g, padding), store);
    }
    if (!store.SaveNow()) return Fail("a save failed");
    Report(std::to_string(g));
  }
}

// One copy of the game finishing rounds: it loads its table once, as at start-up, then
// offers each total as the end of a game does.
int Record(const QString& file, unsigned seed, int index, int processes, int count) {
  IniScoreStore store(file);
  HighScoreTable table;
  LoadHighScores(table, store);
  char go = 0;
  if (::read(STDIN_FILENO, &go, 1) != 1) return Fail("no start signal");
  for (const std::int16_t total : TotalsFor(seed, index, processes, count))
    Report(std::to_string(total) + " " + std::to_string(RecordRoundScore(table, store, FixedClock{}, total)));
  return 0;
}

// A copy of the game frozen while it holds the lock.
int HoldLock(const QString& file) {
  const int fd = ::open(QFile::encodeName(file + QStringLiteral(".lock")).constData(), O_RDONLY | O_CREAT, 0644);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return Fail("cannot take the lock");
  Report("locked");
  for (;;) ::pause();
}

int Play(const QString& file, std::int16_t total) {
  {
    IniScoreStore store(file);
    HighScoreTable table;
    LoadHighScores(table, store);
    Report("loaded " + std::to_string(table.Rank(1).score));
    Report("rank " + std::to_string(RecordRoundScore(table, store, FixedClock{}, total)));
    Report("rank " + std::to_string(RecordRoundScore(table, store, FixedClock{}, total - 10)));
    ResetHighScores(table, store);
    Report("reset");
    Report("rank " + std::to_string(RecordRoundScore(table, store, FixedClock{}, total - 20)));
  }
  Report("ended");
  return 0;
}

HighScoreTable LongStampTable(std::size_t stampBytes) {
  HighScoreTable table;
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    table.entries[rank - 1] = {static_cast<std::int16_t>(100 - rank),
                               std::string(stampBytes, static_cast<char>('k' + rank))};
  return table;
}

// The exact text a save of a round's `total` makes of a file of `bytes`.
QByteArray SavedText(const QByteArray& bytes, std::int16_t total) {
  IniText text = IniText::Parse(bytes);
  const HighScoreTable before = store::TableOf(text);
  store::Apply(text, {store::ChangeOf(before, AfterRecording(before, total), true)});
  return text.Serialize();
}

// Rounds whose saves run out of room, from none to enough: after each the file is, byte for
// byte, the text it held or the text with the new score, never anything else; the score that
// could not be saved waits and is saved once there is room; nothing is left beside the table
// but its lock. `squeeze(step)` takes the room away, `release()` gives it back.
template <typename Squeeze, typename Release>
int SavesOutOfRoom(const QString& dir, int steps, Squeeze squeeze, Release release) {
  const QString file = dir + QStringLiteral("/QTR.ini");
  // Another program's group as well, a few kB that must survive byte for byte.
  if (!WriteFileBytes(file, "[Other]\nkeep=" + QByteArray(4000, 'x') + "\n")) return Fail("cannot write the table");
  SaveThrough(file, LongStampTable(20));
  int kept = 0, saved = 0;
  for (int step = 0; step < steps; ++step) {
    const QByteArray before = FileBytes(file);
    const std::int16_t total = static_cast<std::int16_t>(200 + step);
    IniScoreStore store(file);
    HighScoreTable table;
    LoadHighScores(table, store);
    squeeze(step);
    RecordRoundScore(table, store, FixedClock{}, total);
    const bool done = store.SaveNow();
    const QByteArray after = FileBytes(file);
    release();
    if (after == before && !done) {
      ++kept;
      if (!store.SaveNow()) return Fail("the waiting score was not saved once there was room");
    } else if (after == SavedText(before, total) && done) {
      ++saved;
    } else {
      return Fail("step " + std::to_string(step) + " left the file " + std::to_string(after.size()) +
                  " bytes long, neither text");
    }
    if (FileBytes(file) != SavedText(before, total)) return Fail("the saved text is not exact");
  }
  if (Names(dir).filter(QStringLiteral("QTR.ini")) != QStringList{QStringLiteral("QTR.ini"), QStringLiteral("QTR.ini.lock")})
    return Fail("a failed save left files behind: " + Names(dir).join(u' ').toStdString());
  Report("kept " + std::to_string(kept) + " saved " + std::to_string(saved));
  return kept > 0 && saved > 0 ? 0 : Fail("the steps never crossed from no room to room");
}

int FileSizeLimit(const QString& dir) {
  const qint64 size = 4300;  // about the table's text
  rlimit bound{};
  ::getrlimit(RLIMIT_FSIZE, &bound);
  const rlim_t unlimited = bound.rlim_cur;
  return SavesOutOfRoom(dir, 40,
      [&](int step) {
        bound.rlim_cur = static_cast<rlim_t>(size - 600 + 40 * step);
        ::setrlimit(RLIMIT_FSIZE, &bound);
      },
      [&] {
        bound.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_FSIZE, &bound);
      });
}

// A tmpfs of its own, in a mount namespace of this process alone (a user namespace as well
// when not root), filled up by a file beside the table.
int FullDisk(const QString& dir) {
  if (::geteuid() != 0) return kUnsupported;
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
    return kUnsupported;
  const QString filler = dir + QStringLiteral("/filler");
  return SavesOutOfRoom(dir, 9,
      [&](int step) {
        QFile file(filler);
        file.open(QIODevice::WriteOnly | QIODevice::Append);
        const QByteArray block(512, 'f');
        while (file.write(block) == block.size() && file.flush()) {}
        file.close();
        QFile(filler).resize(std::max<qint64>(0, QFileInfo(filler).size() - step * 1024));
      },
      [&] { QFile::remove(filler); });
}

}  // namespace
}  // namespace quintaro::testing

int main(int argc, char** argv) {
  using namespace quintaro::testing;
  // As the game does: past a file size limit a write fails instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "as") {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
        ::setuid(static_cast<uid_t>(std::stoul(args[1]))) != 0)
      return Fail("cannot become " + args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 2) return 2;
  const QString path = QString::fromLocal8Bit(args[1].c_str());
  const std::string& mode = args[0];
  if (mode == "save-loop" && args.size() == 4) return SaveLoop(path, std::stol(args[2]), std::stoul(args[3]));
  if (mode == "record" && args.size() == 6)
    return Record(path, static_cast<unsigned>(std::stoul(args[2])), std::stoi(args[3]), std::stoi(args[4]),
                  std::stoi(args[5]));
  if (mode == "hold-lock") return HoldLock(path);
  if (mode == "play" && args.size() == 3) return Play(path, static_cast<std::int16_t>(std::stoi(args[2])));
  if (mode == "full-disk") return FullDisk(path);
  if (mode == "file-size-limit") return FileSizeLimit(path);
  return 2;
}
