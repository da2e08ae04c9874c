// SPDX-License-Identifier: MIT
// Copies of the game as real processes: killed in the middle of saves, and recording at the
// same moment as each other.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::ChildProcess;
using testing::GenerationOf;
using testing::GenerationTable;
using testing::LoadThrough;
using testing::Names;
using testing::SaveThrough;

// Besides the table, its lock and what QSaveFile names the next table while it writes it
// (where the file system cannot keep it unnamed).
bool OnlyTheStoresNames(const QString& dir) {
  const QStringList names = Names(dir);
  return std::all_of(names.begin(), names.end(), [](const QString& name) {
    return name == QStringLiteral("QTR.ini") || name == QStringLiteral("QTR.ini.lock") ||
           (name.startsWith(QStringLiteral("QTR.ini.")) && name.size() == 14);
  });
}

// A save never leaves a half-written file. A helper saves table after table; it is killed
// with SIGKILL at a random moment, again and again, and after every kill the file loads as
// the last table it reported saved or the one it was saving, and as nothing else.
TEST(InterruptedSaves, FileHoldsTheOldTableOrTheNewOne) {
  constexpr int kKills = 250;
  constexpr std::size_t kPadding = 2000;  // about 10 kB a save, so that writes take a while
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("QTR.ini"));
  SaveThrough(file, GenerationTable(0, kPadding));

  // How long a save takes here (a sanitizer's build takes several times as long), so that the
  // kills land anywhere among the next two saves, whatever the build.
  long long window = 4000;  // microseconds
  {
    ChildProcess saver({QUINTARO_STORE_HELPER, "save-loop", file.toStdString(), "1", std::to_string(kPadding)});
    ASSERT_TRUE(saver.Started());
    std::string line;
    ASSERT_TRUE(saver.ReadLine(&line)) << "the saving helper never saved";
    constexpr int kTimed = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimed; ++i) ASSERT_TRUE(saver.ReadLine(&line));
    const auto period = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start) / kTimed;
    window = std::max<long long>(window, 2 * period.count());
  }
  SaveThrough(file, GenerationTable(0, kPadding));

  long stored = 0;
  int damaged = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    ChildProcess saver({QUINTARO_STORE_HELPER, "save-loop", file.toStdString(), std::to_string(stored + 1),
                        std::to_string(kPadding)});
    ASSERT_TRUE(saver.Started());
    std::string line;
    if (kill % 4 != 0) {
      ASSERT_TRUE(saver.ReadLine(&line)) << "the saving helper never saved";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % window));
    saver.Kill();
    ASSERT_FALSE(saver.ExitedWith(0));
    long reported = line.empty() ? stored : std::stol(line);
    for (const std::string& later : saver.ReadAllLines()) reported = std::stol(later);
    const auto loaded = GenerationOf(LoadThrough(file), kPadding);
    if (!loaded || (*loaded != reported && *loaded != reported + 1)) {
      ++damaged;
      ADD_FAILURE() << "kill " << kill << " (seed " << seed << "): reported " << reported
                    << ", file holds " << (loaded ? std::to_string(*loaded) : "no table");
      continue;
    }
    stored = *loaded;
  }
  std::cout << "interrupted saves: " << kKills << " kills, " << stored << " tables saved, " << damaged
            << " files damaged (seed " << seed << ", kills within " << window << " us)\n";
  EXPECT_EQ(damaged, 0);
  EXPECT_TRUE(OnlyTheStoresNames(dir.path())) << Names(dir.path()).join(u' ').toStdString();
}

// Several copies of the game record rounds at the same moment: the table ends as exactly the
// best five of everything recorded, none of them twice. The totals 1 to N are dealt out
// shuffled, so the best ones arrive at random moments from random copies, each of which
// would be wiped out by any copy saving a table it read before that score was in, and any
// round landed twice would push one of the five out.
TEST(ConcurrentCopies, TheBestFiveEachOnce) {
  constexpr int kProcesses = 8;
  constexpr int kEach = 64;
  constexpr int kRecords = kProcesses * kEach;
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("QTR.ini")).toStdString();
  std::vector<std::unique_ptr<ChildProcess>> copies;
  for (int i = 0; i < kProcesses; ++i) {
    copies.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
        QUINTARO_STORE_HELPER, "record", file, "4242", std::to_string(i), std::to_string(kProcesses),
        std::to_string(kEach)}));
    ASSERT_TRUE(copies.back()->Started());
  }
  for (auto& copy : copies) copy->Send('g');  // all start together

  std::set<int> recorded;
  for (auto& copy : copies) {
    for (const std::string& line : copy->ReadAllLines()) {
      std::istringstream fields(line);
      int total = 0, rank = -1;
      fields >> total >> rank;
      ASSERT_TRUE(fields && rank >= 0 && rank <= 5) << line;
      EXPECT_TRUE(recorded.insert(total).second) << "recorded twice: " << total;
    }
    EXPECT_TRUE(copy->ExitedWith(0));
  }
  ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kRecords));
  const HighScoreTable table = LoadThrough(QString::fromStdString(file));
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    EXPECT_EQ(table.Rank(rank), (HighScoreEntry{static_cast<std::int16_t>(kRecords + 1 - rank), "2024/3/7 9:05"}))
        << "rank " << rank;
  EXPECT_TRUE(OnlyTheStoresNames(dir.path())) << Names(dir.path()).join(u' ').toStdString();
}

}  // namespace
}  // namespace quintaro
