// SPDX-License-Identifier: MIT
// The shared score file: each player's QTR.ini a link to one table in a folder of root's that
// no player may write to, written over in place by every player's copies. The helper sets it
// up as root and plays it through as the unprivileged players 65534 and 65533, who share the
// group of the table; it reports FAIL with the reason.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "helper_mode.h"

namespace quintaro {
namespace {

void Play(const char* mode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  testing::RunHelperMode(mode, dir.path(), "needs root to become the players");
}

TEST(SharedTable, TwoPlayersRecordingAtOnceLoseNoScore) { Play("shared-two-players"); }
TEST(SharedTable, OldTextGoesBackOverACutWriteAlone) { Play("shared-put-back"); }
TEST(SharedTable, StateFolderOthersCouldChangeIsNotUsed) { Play("shared-state-folder"); }

}  // namespace
}  // namespace quintaro
