// SPDX-License-Identifier: MIT
// One of the store helper's modes played through in a process of its own, on a folder of the
// test's: the helper reports FAIL with the reason, or exits 77 when this machine cannot do
// what the mode needs (mount a file system, become another user).
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

#include "child_process.h"

namespace quintaro::testing {

// `unsupported` says why the case is skipped on exit 77; null when 77 is a failure too.
inline void RunHelperMode(const char* mode, const QString& dir, const char* unsupported) {
  // The helper may give up root for other users, who must still reach the folder.
  ::chmod(QFile::encodeName(dir).constData(), 0755);
  ChildProcess helper({QUINTARO_STORE_HELPER, mode, dir.toStdString()});
  ASSERT_TRUE(helper.Started());
  const std::vector<std::string> report = helper.ReadAllLines();
  const int status = helper.Wait();
  if (unsupported && WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << unsupported;
  std::string text;
  for (const std::string& line : report) text += line + "\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  std::cout << mode << ": " << text;
}

}  // namespace quintaro::testing
