// SPDX-License-Identifier: MIT
// Where the game window opens, and what it carries when it does.
#include <QApplication>
#include <QScreen>
#include <QtTest>

#include "assets/pictures.h"
#include "tests/support/fakes.h"
#include "ui/main/form1.h"
#include "ui/main/placement.h"

namespace quintaro {

using namespace quintaro::testing;

class PlacementTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frameTopLeft_data();
  void frameTopLeft();
  void opensCentredWithItsIcon();
};

void PlacementTest::frameTopLeft_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<QPoint>("topLeft");
  // The game window under openbox: 410 x 506 inside a frame of 1, 1, 20, 5.
  const QSize game(412, 531);
  QTest::newRow("fits") << QRect(0, 0, 1280, 1024) << game << QPoint(434, 246);
  QTest::newRow("fits, panel at the top") << QRect(0, 32, 1280, 992) << game << QPoint(434, 262);
  QTest::newRow("fits, second screen") << QRect(1280, 0, 1920, 1080) << game << QPoint(2034, 274);
  QTest::newRow("exactly fits") << QRect(0, 0, 412, 531) << game << QPoint(0, 0);
  // Too tall: the title bar and menu bar stay on the screen, the bottom runs off it.
  QTest::newRow("640 x 480") << QRect(0, 0, 640, 480) << game << QPoint(114, 0);
  QTest::newRow("640 x 480, panel at the top") << QRect(0, 24, 640, 456) << game << QPoint(114, 24);
  // Too wide and too tall: the top-left corner stays.
  QTest::newRow("smaller both ways") << QRect(0, 0, 400, 300) << game << QPoint(0, 0);
  QTest::newRow("smaller, panel at the left") << QRect(48, 0, 352, 300) << game << QPoint(48, 0);
  // At a scale factor of 3 on 1280 x 1024 the screen is 426 x 341 of the window's pixels.
  QTest::newRow("scale 3") << QRect(0, 0, 426, 341) << QSize(412, 520) << QPoint(7, 0);
}

// The frame is centred on the available area; where it does not fit, its top-left corner
// stays on that area, and the window keeps its size.
void PlacementTest::frameTopLeft() {
  QFETCH(QRect, available);
  QFETCH(QSize, frame);
  QFETCH(QPoint, topLeft);
  QCOMPARE(CentredFrameTopLeft(available, frame), topLeft);
}

// Before it is first shown the window has its icon, at every size the window system is
// offered, so a title bar drawn by the toolkit shows it in its first frame; and it opens
// centred (the offscreen platform draws no frame).
void PlacementTest::opensCentredWithItsIcon() {
  QueuedRandom random;
  FixedClock clock;
  MemoryStore store;
  Form1 window(GameServices{&random, &clock, &store, std::chrono::milliseconds(30), [] {}});
  const QIcon icon = window.windowIcon();
  QVERIFY(!icon.isNull());
  for (const int side : pictures::kAppIconSides)
    QVERIFY2(icon.availableSizes().contains(QSize(side, side)), qPrintable(QString::number(side)));

  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.windowHandle()->icon().availableSizes(), icon.availableSizes());
  const QRect screen = window.screen()->availableGeometry();
  const QPoint offset = window.frameGeometry().center() - screen.center();
  QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
           qPrintable(QStringLiteral("%1, %2 from the centre").arg(offset.x()).arg(offset.y())));
}

}  // namespace quintaro

QTEST_MAIN(quintaro::PlacementTest)
#include "placement_test.moc"
