// SPDX-License-Identifier: MIT
// Run at QT_SCALE_FACTOR=2: assistive tools find the game's own objects in screen pixels,
// twice the toolkit's, and the control under a point given in screen pixels.
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "tests/support/game_window.h"
#include "ui/dialogs/about_window.h"
#include "ui/main/controls.h"

namespace quintaro::testing {

namespace {

// Checks that accessibility interfaces report positions in screen pixels while widgets work in
// toolkit pixels. The expected rectangle is computed from the widget itself, mapped to global
// coordinates and doubled, then compared with what the interface returns. The game window is
// opened once and shared by the tests, and the last test goes the opposite way, from a screen
// point back to a widget.
constexpr int kScale = 2;

QRect InToolkitPixels(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

// Origin and size are scaled apart because QRect's right edge is inclusive: a width of 100 from 0
// ends at 99, and doubling that corner would give a width of 199, not 200.
QRect Scaled(const QRect& rect) { return {rect.topLeft() * kScale, rect.size() * kScale}; }

}  // namespace

class ScreenPixelsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Installed before the window opens, since Qt caches an object's interface once it has been
    // queried.
    InstallControlAccessibility();
    m_game.Open();
    // A position away from the origin, because 0 doubled is still 0 and would hide a missing
    // scale.
    m_game.window->move(37, 21);
    QVERIFY(QTest::qWaitForWindowExposed(m_game.window.get()));
    // Without the scale this test would prove nothing.
    QCOMPARE(m_game.window->devicePixelRatio(), qreal(kScale));
  }
  void cleanupTestCase() { m_game.Close(); }

  void rects_data();
  void rects();
  void designWindow();
  void controlAtAPoint();

 private:
  GameWindow m_game;
};

void ScreenPixelsTest::rects_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("the game window") << QString();
  for (const char* name : {"client", "img2_3", "Image1", "imgNewGame", "lblTotal", "lblRolled",
                           "StatusBar1Panel1", "announcer"})
    QTest::newRow(name) << QString::fromLatin1(name);
}

void ScreenPixelsTest::rects() {
  QFETCH(QString, name);
  QWidget* widget = name.isEmpty() ? m_game.window.get() : m_game.window->findChild<QWidget*>(name);
  QVERIFY(widget && widget->isVisible());
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  QVERIFY(iface);
  QCOMPARE(iface->rect(), Scaled(InToolkitPixels(widget)));
}

void ScreenPixelsTest::designWindow() {
  std::unique_ptr<QDialog> about(CreateAboutWindow(m_game.window.get()));
  about->show();
  QVERIFY(QTest::qWaitForWindowExposed(about.get()));
  for (QWidget* widget : {static_cast<QWidget*>(about.get()),
                          static_cast<QWidget*>(about->findChild<QLabel*>(QStringLiteral("lblTitle")))})
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->rect(), Scaled(InToolkitPixels(widget)));
}

// A reader that asks what lies under the pointer asks in screen pixels.
void ScreenPixelsTest::controlAtAPoint() {
  QWidget* spot = m_game.c().spots[1][2];
  const QPoint middle = Scaled(InToolkitPixels(spot)).center();
  // Descends from the window one childAt at a time until no child lies under the point; the last
  // interface must belong to the spot.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(m_game.window.get());
  while (QAccessibleInterface* child = iface->childAt(middle.x(), middle.y())) iface = child;
  QCOMPARE(iface->object(), spot);
}

}  // namespace quintaro::testing

QTEST_MAIN(quintaro::testing::ScreenPixelsTest)
#include "screen_pixels_test.moc"
