// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
  // A helper that dies early must not take the test down when it is written to.
  std::signal(SIGPIPE, SIG_IGN);
  // The sessions whose standard error the tests read line by line run in a UTF-8 locale, as
  // on a desktop: under the C locale Qt 6.8 (not 6.4) first prints a warning of its own there.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
