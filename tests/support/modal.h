// SPDX-License-Identifier: MIT
// Answering a window that runs its own modal loop: the test arms an answer, then runs the
// command that opens the window; the answer runs from inside that window's exec().
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>

namespace quintaro::testing {

namespace detail {
// Answers still waiting for their window.
inline QList<QPointer<QTimer>> g_pendingAnswers;
}  // namespace detail

// Runs `answer` on the next modal window to open, once it is on screen. If the window is
// still open when `answer` returns (it only looked, or a check in it failed), it is closed,
// so that no test can hang on it.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  detail::g_pendingAnswers << poll;
  poll->setInterval(5);
  auto unexposed = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
  QObject::connect(poll, &QTimer::timeout, [poll, unexposed, answer = std::move(answer)] {
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // On screen: the game takes no input in a window before it is exposed. One that is never
    // exposed is answered all the same after a while, so that the test fails, not hangs.
    if (!modal->windowHandle() || !modal->windowHandle()->isExposed()) {
      if (unexposed->isForever()) unexposed->setRemainingTime(20000);
      if (!unexposed->hasExpired()) return;
      qWarning("a modal window was never exposed: answered all the same");
    }
    poll->stop();
    poll->deleteLater();
    answer(modal);
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
      dialog->done(QDialog::Rejected);
    else
      modal->close();
  });
  poll->start();
}

// The game opens its modal windows from the event loop, after the command that asked for
// one has returned. This lets such commands run, and waits until every armed answer has
// found its window and no modal window is left open.
inline bool WaitForAnswers(int timeoutMs = 10000) {
  auto waiting = [] {
    for (const QPointer<QTimer>& poll : detail::g_pendingAnswers)
      if (poll && poll->isActive()) return true;
    return QApplication::activeModalWidget() != nullptr;
  };
  const QDeadlineTimer deadline(timeoutMs);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!waiting()) return true;
    QThread::msleep(1);
  } while (!deadline.hasExpired());
  return !waiting();
}

// For a test's cleanup(): true when every armed answer found its window and no modal window
// is left open. Answers still waiting are dropped, so that the next test starts clean.
inline bool NoModalLeftOver() {
  bool clean = QApplication::activeModalWidget() == nullptr;
  for (const QPointer<QTimer>& poll : std::exchange(detail::g_pendingAnswers, {})) {
    if (poll && poll->isActive()) {
      clean = false;
      delete poll.data();
    }
  }
  return clean;
}

}  // namespace quintaro::testing
