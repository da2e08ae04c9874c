// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "child_process.h"
#include "store_fixtures.h"

namespace quintaro {
namespace {

using testing::ChildProcess;
using testing::LoadThrough;

// Several copies of the game record rounds at the same moment, and none of their scores is
// lost: the table ends as the best five of everything recorded. The totals 1 to N are dealt
// out shuffled, so the best ones arrive at random moments from random copies, each of
// which would be wiped out by any copy saving a table it read before that score was in.
TEST(ConcurrentCopies, NoScoreIsLost) {
  constexpr int kProcesses = 8;
  constexpr int kEach = 64;
  constexpr int kRecords = kProcesses * kEach;
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("QTR.ini")).toStdString();

  std::vector<std::unique_ptr<ChildProcess>> copies;
  for (int i = 0; i < kProcesses; ++i) {
    copies.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
        QUINTARO_STORE_HELPER, "record", file, "4242", std::to_string(i),
        std::to_string(kProcesses), std::to_string(kEach)}));
    ASSERT_TRUE(copies.back()->Started());
  }
  for (auto& copy : copies) copy->Send('g');  // all start together

  std::set<int> recorded;
  int entered = 0;
  for (auto& copy : copies) {
    for (const std::string& line : copy->ReadAllLines()) {
      std::istringstream fields(line);
      int total = 0, rank = -1;
      fields >> total >> rank;
      ASSERT_TRUE(fields && rank >= 0 && rank <= 5) << line;
      EXPECT_TRUE(recorded.insert(total).second) << "recorded twice: " << total;
      if (rank != 0) ++entered;
    }
    EXPECT_TRUE(copy->ExitedWith(0));
  }
  ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kRecords));

  const HighScoreTable table = LoadThrough(QString::fromStdString(file));
  for (int rank = 1; rank <= kHighScoreRanks; ++rank)
    EXPECT_EQ(table.Rank(rank), (HighScoreEntry{static_cast<std::int16_t>(kRecords + 1 - rank),
                                                "2024/3/7 9:05"}))
        << "rank " << rank;
  std::cout << "concurrent copies: " << kProcesses << " processes, " << kRecords
            << " records, " << entered << " entered the table, final table "
            << table.Rank(1).score << " to " << table.Rank(5).score << "\n";
}

}  // namespace
}  // namespace quintaro
