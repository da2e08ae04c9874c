// SPDX-License-Identifier: MIT
// Driving a window that runs its own modal loop.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

namespace quintaro::testing {

// Runs `check` on the modal window from inside its exec(), once it is on screen. Whatever
// `check` leaves open is closed afterwards, so that a failed check cannot hang the test.
inline void WhenModalOpens(std::function<void(QDialog*)> check) {
  QTimer::singleShot(0, [check = std::move(check)] {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog) {
      check(dialog);
    } else {
      QTest::qFail("no modal window is open", __FILE__, __LINE__);
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible())
        open->done(QDialog::Rejected);
    }
  });
}

}  // namespace quintaro::testing
