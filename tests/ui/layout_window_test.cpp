// SPDX-License-Identifier: MIT
// The live window places its controls where the layout arithmetic says, at every size, and
// a modal window shuts the game window off until it closes.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include "tests/support/fakes.h"
#include "tests/support/game_window.h"
#include "tests/support/modal.h"
#include "ui/main/controls.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"
#include "ui/main/layout.h"
#include "ui/style.h"

using namespace quintaro;
using namespace quintaro::testing;

namespace {

QPoint Px(const Place& p) { return style::TwipsToPixels(p.left, p.top); }
QPoint Px(double x, double y) { return style::TwipsToPixels(x, y); }

// Every placed control against the arrangement for the window's outer size, in pixels.
QStringList Misplaced(const Form1& w) {
  const MainWindowLayout l = ComputeMainWindowLayout(w.OuterWidthTwips(), w.OuterHeightTwips());
  const Form1Controls& c = w.controls();
  QStringList wrong;
  auto check = [&](const QWidget* widget, QPoint expected) {
    if (widget->pos() != expected)
      wrong << QStringLiteral("%1 at %2,%3 not %4,%5").arg(widget->objectName()).arg(widget->x())
                   .arg(widget->y()).arg(expected.x()).arg(expected.y());
  };
  auto checkLine = [&](const LineControl* line, const LineEnds& e) {
    if (line->from() != Px(e.x1, e.y1) || line->to() != Px(e.x2, e.y2))
      wrong << line->objectName();
  };
  for (int r = 1; r <= 5; ++r)
    for (int col = 1; col <= 5; ++col) check(c.spots[r - 1][col - 1], Px(l.Spot(r, col)));
  for (int i = 1; i <= 5; ++i) {
    check(c.rowLabels[i - 1], Px(l.RowLabel(i)));
    check(c.rowMarkers[i - 1], Px(l.RowMarker(i)));
    check(c.columnLabels[i - 1], Px(l.ColumnLabel(i)));
    check(c.columnMarkers[i - 1], Px(l.ColumnMarker(i)));
    checkLine(c.rowLines[i - 1], l.RowLine(i));
    checkLine(c.columnLines[i - 1], l.ColumnLine(i));
  }
  check(c.total, Px(l.total));
  check(c.image1, Px(l.image1));
  check(c.newGame, Px(l.newGame));
  check(c.rolled1, Px(l.rolled1));
  check(c.rolled2, Px(l.rolled2));
  check(c.rolledLabel, Px(l.rolledLabel));
  checkLine(c.line1, l.line1);
  return wrong;
}

class LayoutWindowTest : public QObject {
  Q_OBJECT

  GameWindow m_game;
  std::unique_ptr<Form1>& m_window = m_game.window;

 private Q_SLOTS:
  void init() {
    m_game.Open();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }
  void cleanup() {
    QVERIFY(NoModalLeftOver());
    m_game.Close();
  }

  // The window opens at the design's client size, which is the smallest outer size.
  void opensAtTheMinimumSize() {
    QCOMPARE(m_window->OuterWidthTwips(), 6270.0);
    QCOMPARE(m_window->OuterHeightTwips(), 8115.0);
    QCOMPARE(m_window->centralWidget()->size() + QSize(0, m_window->statusBar()->height()),
             QSize(410, 487));
    QCOMPARE(Misplaced(*m_window), QStringList());
    // Column 2 of the minimum arrangement starts at 1085 twips, not at its design 1080.
    QCOMPARE(m_window->controls().spots[0][1]->x(), 72);
  }

  void everySizeIsLaidOutByTheSameRules_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wider") << QSize(700, 520);
    QTest::newRow("taller") << QSize(410, 900);
    QTest::newRow("large") << QSize(1200, 950);
    QTest::newRow("odd pixels") << QSize(613, 777);
  }
  void everySizeIsLaidOutByTheSameRules() {
    QFETCH(QSize, size);
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    QCOMPARE(Misplaced(*m_window), QStringList());
  }

  void belowTheMinimumIsRefused() {
    m_window->resize(200, 200);
    QTRY_COMPARE(m_window->OuterWidthTwips(), 6270.0);
    QCOMPARE(m_window->OuterHeightTwips(), 8115.0);
    QCOMPARE(Misplaced(*m_window), QStringList());
  }

  void maximisedIsLaidOutLikeAnyOtherSize() {
    m_window->showMaximized();
    QTRY_VERIFY(m_window->width() > 410);
    QCOMPARE(Misplaced(*m_window), QStringList());
  }

  // A minimised window keeps every control where it was; restoring lays it out anew.
  void minimiseKeepsPlacesAndRestoreLaysOut() {
    m_window->resize(800, 700);
    QTRY_COMPARE(m_window->size(), QSize(800, 700));
    const QPoint before = m_window->controls().spots[4][4]->pos();
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    m_window->resize(500, 560);
    QCOMPARE(m_window->controls().spots[4][4]->pos(), before);
    m_window->showNormal();
    QTRY_VERIFY(!m_window->isMinimized());
    QTRY_COMPARE(Misplaced(*m_window), QStringList());
  }

  // Maximising straight from the minimised state lays out the maximised size, even when
  // the size arrived while the window was still minimised.
  void maximiseFromMinimisedLaysOut() {
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());
    m_window->showMaximized();
    QTRY_VERIFY(m_window->width() > 410);
    QTRY_COMPARE(Misplaced(*m_window), QStringList());
  }

  // While a dialog is open the game takes no input at all, and nothing in it has changed
  // once the dialog is closed.
  void dialogsShutTheGameOff_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("how to play") << "mnuHelpHow" << "frmHelp";
    QTest::newRow("about") << "mnuHelpAbout" << "frmAbout";
    QTest::newRow("high scores") << "mnuGameHigh" << "frmHighScores";
  }
  void dialogsShutTheGameOff() {
    QFETCH(QString, entry);
    QFETCH(QString, dialog);
    const Form1Controls& c = m_window->controls();
    QString opened;
    AnswerNextModal([&](QWidget* modal) {
      opened = modal->objectName();
      QTest::mouseClick(c.image1, Qt::LeftButton);
      QTest::mouseClick(c.spots[0][0], Qt::LeftButton);
      QTest::keyClick(m_window.get(), Qt::Key_R, Qt::ControlModifier);
      QTest::qWait(20);
      for (QPushButton* b : modal->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("OK")) return b->click();
    });
    m_window->findChild<QAction*>(entry)->trigger();
    QVERIFY(WaitForAnswers());
    QCOMPARE(opened, dialog);
    QVERIFY(c.image1->isVisible());
    QCOMPARE(m_window->controller().state().roll, 0);
    QCOMPARE(c.statusPanel->text(), QStringLiteral("Roll The Dice"));
  }
};

}  // namespace

QTEST_MAIN(LayoutWindowTest)
#include "layout_window_test.moc"
