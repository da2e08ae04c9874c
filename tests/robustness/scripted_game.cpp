// SPDX-License-Identifier: MIT
// A scripted session with the program's own services, made to be watched by a memory
// checker: start, empty the table, one whole game of 25 placements, the High Scores window
// shown and closed, the two Help windows, and Exit answered Yes. It exits 0 only when every
// step happened as the game promises, so that a clean leak report is a report on a real game.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "platform/platform.h"
#include "tests/support/modal.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"

using namespace quintaro;
using quintaro::testing::AnswerNextModal;
using quintaro::testing::WaitForAnswers;

namespace {

int g_failures = 0;
// Valgrind makes everything many times slower.
constexpr int kModalWaitMs = 120000;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "scripted game: %s\n", what);
  ++g_failures;
}

// Runs the event loop until `done` holds, for at most a few seconds of machine time
// (valgrind makes everything many times slower).
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 20000 && !done(); ++i) QTest::qWait(1);
  return done();
}

// Makes the window the active one, as the window manager does when it is clicked.
// QWidget::activateWindow is asynchronous, unlike QApplication::setActiveWindow (which Qt 6.8
// deprecates), so this waits for it.
void Activate(QWidget& window) {
  window.activateWindow();
  Check(WaitFor([&] { return QApplication::activeWindow() == &window; }), "the window did not become active");
}

void PressButton(const char* name) {
  AnswerNextModal([name](QWidget* modal) {
    auto* button = modal->findChild<QPushButton*>(QLatin1String(name));
    if (!button) std::fprintf(stderr, "scripted game: %s has no %s\n", qPrintable(modal->objectName()), name);
    Check(button != nullptr, "a modal window lacks its button");
    if (button) QTest::mouseClick(button, Qt::LeftButton);
  });
}

void Script(Form1& window, IniScoreStore& store, int* placements) {
  const Form1Controls& c = window.controls();
  const GameController& controller = window.controller();

  // An empty table first, so that the game's total enters it and the window opens.
  PressButton("CancelButton");
  c.mnuGameHigh->trigger();
  Check(WaitForAnswers(kModalWaitMs), "the High Scores window did not open and close");
  Check(controller.table() == HighScoreTable{}, "Reset Scores left the table as it was");

  for (int i = 0; i < 25; ++i) {
    QTest::mouseClick(c.image1, Qt::LeftButton);
    Check(WaitFor([&] { return c.rolledLabel->text().startsWith(QLatin1String("= ")); }),
          "the roll was never shown");
    bool highScoresShown = false;
    if (i == 24)
      AnswerNextModal([&](QWidget* modal) {
        highScoresShown = modal->objectName() == QLatin1String("frmHighScores");
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
      });
    QTest::mouseClick(c.spots[i / 5][i % 5], Qt::LeftButton);
    if (controller.state().board.At(i / 5 + 1, i % 5 + 1) != 0) ++*placements;
    if (i == 24)
      Check(WaitFor([&] { return highScoresShown && !QApplication::activeModalWidget(); }),
            "the finished game did not show the High Scores window");
  }
  Check(c.statusPanel->text() == QLatin1String("Game Over!"), "the game did not end");
  Check(controller.table().Rank(1).score > 0, "the total did not enter the table");
  Check(store.ReadValue("QTR", "HighScores", "Score1", "").value_or("") ==
            std::to_string(controller.table().Rank(1).score),
        "the total was not saved");

  // The same table from the menu, closed from its frame; then the Help menu's windows.
  AnswerNextModal([](QWidget* modal) { modal->close(); });
  c.mnuGameHigh->trigger();
  Check(WaitForAnswers(kModalWaitMs), "the High Scores window did not open and close");
  PressButton("OKButton");
  Activate(window);  // as a click on it would, after the last window
  QTest::keyClick(&window, Qt::Key_F1);
  Check(WaitForAnswers(kModalWaitMs), "How To Play did not open and close");
  PressButton("cmdOK");
  c.mnuHelpAbout->trigger();
  Check(WaitForAnswers(kModalWaitMs), "About did not open and close");

  // Exit, answered Yes: the program's own quit leaves the event loop.
  AnswerNextModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    Check(box != nullptr, "Exit asked no question");
    if (box) QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
  });
  Activate(window);
  QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
    std::fputs(
        "scripted game: it empties the high-score table it finds; set XDG_CONFIG_HOME to a "
        "scratch directory (scripts/valgrind-check does)\n",
        stderr);
    return 2;
  }
  QApplication app(argc, argv);
  InstallControlAccessibility();

  PlatformServices platform;
  GameServices services = platform.Services();
  services.revealPause = std::chrono::milliseconds(1);
  int placements = 0;
  int result = 1;
  {
    Form1 window(std::move(services));
    window.show();
    Activate(window);
    QTimer::singleShot(0, [&] { Script(window, platform.store, &placements); });
    result = app.exec();
    Check(!window.isVisible(), "Exit did not close the window");
  }
  Check(result == 0, "the event loop ended with an error");
  Check(placements == 25, "not every placement was taken");
  std::printf("scripted game: %d placements, %s\n", placements, g_failures ? "FAILED" : "done");
  return g_failures ? 1 : 0;
}
