// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "child_process.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::ChildProcess;
using testing::GenerationOf;
using testing::GenerationTable;
using testing::LoadThrough;
using testing::SaveThrough;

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
  long long window = 12000;  // microseconds
  {
    ChildProcess saver({QUINTARO_STORE_HELPER, "save-loop", file.toStdString(), "1",
                        std::to_string(kPadding)});
    ASSERT_TRUE(saver.Started());
    std::string line;
    ASSERT_TRUE(saver.ReadLine(&line)) << "the saving helper never saved";
    constexpr int kTimed = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTimed; ++i) ASSERT_TRUE(saver.ReadLine(&line));
    const auto period = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - start) / kTimed;
    window = std::max<long long>(window, 2 * period.count());
    saver.Kill();
  }
  SaveThrough(file, GenerationTable(0, kPadding));

  long stored = 0;
  int midSave = 0, damaged = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    ChildProcess saver({QUINTARO_STORE_HELPER, "save-loop", file.toStdString(),
                        std::to_string(stored + 1), std::to_string(kPadding)});
    ASSERT_TRUE(saver.Started());
    // Long enough to start, then anywhere among the saves that follow.
    std::string line;
    if (kill % 4 != 0) {
      ASSERT_TRUE(saver.ReadLine(&line)) << "the saving helper never saved";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % window));
    saver.Kill();
    ASSERT_FALSE(saver.ExitedWith(0));
    long reported = line.empty() ? stored : std::stol(line);
    for (const std::string& later : saver.ReadAllLines()) reported = std::stol(later);

    // The lock, the next table or a waiting record being written still standing beside the
    // table means the kill came during a save.
    QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    written.removeIf([](const QString& name) {
      return name == QStringLiteral("QTR.ini") || name.startsWith(QStringLiteral("QTR.ini.scores-wait-"));
    });
    if (!written.isEmpty()) ++midSave;
    const auto loaded = GenerationOf(LoadThrough(file), kPadding);
    if (!loaded || (*loaded != reported && *loaded != reported + 1)) {
      ++damaged;
      ADD_FAILURE() << "kill " << kill << " (seed " << seed << "): reported " << reported
                    << ", file holds " << (loaded ? std::to_string(*loaded) : "no table");
      continue;
    }
    stored = *loaded;
  }
  std::cout << "interrupted saves: " << kKills << " kills, " << midSave
            << " during a save, " << stored << " tables saved, " << damaged
            << " files damaged (seed " << seed << ", kills within " << window << " us)\n";
  EXPECT_EQ(damaged, 0);
  // Kills that all landed between saves would prove nothing. Under the sanitizers a save
  // holds the lock for a smaller part of its time: 30 to 45 kills land in one there, over
  // 100 in a plain build.
  EXPECT_GE(midSave, kKills / 20);

  // The next save clears away what the killed copies left.
  SaveThrough(file, GenerationTable(stored + 1, kPadding));
  const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  EXPECT_EQ(left, QStringList{QStringLiteral("QTR.ini")}) << left.join(u' ').toStdString();
}

}  // namespace
}  // namespace quintaro
