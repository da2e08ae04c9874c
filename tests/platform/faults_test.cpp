// SPDX-License-Identifier: MIT
// A full disk and a file size limit, played through by the helper in a process of its own
// (a file system mounted for it alone; a limit that would end any other process).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <iostream>
#include <sys/wait.h>

#include "child_process.h"

namespace quintaro {
namespace {

void RunHelper(const char* mode) {
  QTemporaryDir dir;
  testing::ChildProcess helper({QUINTARO_STORE_HELPER, mode, dir.path().toStdString()});
  ASSERT_TRUE(helper.Started());
  std::string text;
  for (const std::string& line : helper.ReadAllLines()) text += line + "\n";
  const int status = helper.Wait();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no file system can be mounted here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  std::cout << mode << ": " << text;
}

// The file is never cut: after each save it is, byte for byte, the old text or the new one,
// and a score that did not fit waits and is saved once there is room.
TEST(OutOfRoom, FullDisk) { RunHelper("full-disk"); }
TEST(OutOfRoom, FileSizeLimit) { RunHelper("file-size-limit"); }

}  // namespace
}  // namespace quintaro
