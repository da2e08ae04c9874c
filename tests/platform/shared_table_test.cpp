// SPDX-License-Identifier: MIT
// The shared score file: each player's QTR.ini a link to one table in a folder of root's that
// no player may write to, written over in place by every player's copies. The helper sets it
// up as root and plays it through as the unprivileged players 65534 and 65533, who share the
// group of the table; it reports FAIL with the reason.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <iostream>
#include <sys/stat.h>

#include "child_process.h"

namespace quintaro {
namespace {

using testing::ChildProcess;

void Play(const char* mode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The players must still reach the folder.
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  ChildProcess helper({QUINTARO_STORE_HELPER, mode, dir.path().toStdString()});
  ASSERT_TRUE(helper.Started());
  const std::vector<std::string> report = helper.ReadAllLines();
  const int status = helper.Wait();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "needs root to become the players";
  std::string text;
  for (const std::string& line : report) text += line + "\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  std::cout << mode << ": " << text;
}

TEST(SharedTable, TwoPlayersRecordingAtOnceLoseNoScore) { Play("shared-two-players"); }
TEST(SharedTable, OldTextGoesBackOverACutWriteAlone) { Play("shared-put-back"); }
TEST(SharedTable, StateFolderOthersCouldChangeIsNotUsed) { Play("shared-state-folder"); }

}  // namespace
}  // namespace quintaro
