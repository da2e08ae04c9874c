// SPDX-License-Identifier: MIT
// What the three secondary windows share: frame, placement, modality, focus and keys; and
// the fixed texts of How To Play and About.
#include <quintaro/version.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QWindow>

#include "tests/support/memory_store.h"
#include "modal.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/help_window.h"
#include "ui/dialogs/high_scores_window.h"
#include "ui/style.h"

namespace quintaro::testing {
namespace {

enum Window { kHighScores, kHowToPlay, kAbout };

void Show(int window, QWidget* parent) {
  HighScoreTable table;
  MemoryStore store;
  switch (window) {
    case kHighScores:
      ShowHighScores(parent, table, store);
      break;
    case kHowToPlay:
      ShowHowToPlay(parent);
      break;
    case kAbout:
      ShowAbout(parent);
      break;
  }
}

QDialog* Create(int window, QWidget* parent) {
  static HighScoreTable table;
  static MemoryStore store;
  switch (window) {
    case kHighScores:
      return CreateHighScoresWindow(parent, table, store);
    case kHowToPlay:
      return CreateHowToPlayWindow(parent);
    default:
      return CreateAboutWindow(parent);
  }
}

// A stand-in for the game window, with one button and one shortcut that count their use.
struct GameWindow {
  QWidget widget;
  QPushButton* probe = new QPushButton(QStringLiteral("probe"), &widget);
  int clicks = 0;
  int shortcuts = 0;

  GameWindow() {
    widget.resize(400, 300);
    probe->setGeometry(10, 10, 100, 30);
    QObject::connect(probe, &QPushButton::clicked, [this] { ++clicks; });
    auto* f1 = new QShortcut(Qt::Key_F1, &widget);
    QObject::connect(f1, &QShortcut::activated, [this] { ++shortcuts; });
    widget.show();
  }
  // Through the window system, as a player's click and key press arrive.
  void Poke() {
    QTest::mouseClick(widget.windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
    QTest::keyClick(widget.windowHandle(), Qt::Key_F1);
  }
};

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void frame_data();
  void frame();
  void modalOverTheGame_data();
  void modalOverTheGame();
  void focusAndButtons_data();
  void focusAndButtons();
  void keys_data();
  void keys();
  void builtAfreshEachTime();
  void texts_data();
  void texts();
  void etchedRule();
};

void WindowsTest::frame_data() {
  QTest::addColumn<int>("window");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QSize>("client");  // pixels: twips / 15
  QTest::newRow("High Scores") << int(kHighScores) << "frmHighScores"
                               << "High Scores" << QSize(402, 143);
  QTest::newRow("How To Play") << int(kHowToPlay) << "frmHelp"
                               << "How To Play Quintaro" << QSize(426, 396);
  QTest::newRow("About") << int(kAbout) << "frmAbout"
                         << "About Quintaro" << QSize(320, 166);
}

void WindowsTest::frame() {
  QFETCH(int, window);
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QSize, client);

  GameWindow game;
  QPointer<QDialog> seen;
  WhenModalOpens([&](QDialog* dialog) {
    seen = dialog;
    QCOMPARE(dialog->objectName(), name);
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), client);
    QCOMPARE(dialog->minimumSize(), client);
    QCOMPARE(dialog->maximumSize(), client);

    const Qt::WindowFlags flags = dialog->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // A window with a parent is transient for it, which keeps it out of the task bar.
    QCOMPARE(dialog->parentWidget(), &game.widget);
    QCOMPARE(dialog->windowHandle()->transientParent(), game.widget.windowHandle());

    QVERIFY(dialog->autoFillBackground());
    QCOMPARE(dialog->palette().color(QPalette::Window), QColor(0, 128, 0));

    const QPoint screenCentre = dialog->screen()->availableGeometry().center();
    const QPoint centre = dialog->frameGeometry().center();
    QVERIFY2(qAbs(centre.x() - screenCentre.x()) <= 2 && qAbs(centre.y() - screenCentre.y()) <= 2,
             qPrintable(QStringLiteral("centred at %1,%2").arg(centre.x()).arg(centre.y())));
  });
  Show(window, &game.widget);
  QVERIFY(seen.isNull());  // closing destroyed it
}

void WindowsTest::modalOverTheGame_data() {
  QTest::addColumn<int>("window");
  QTest::newRow("High Scores") << int(kHighScores);
  QTest::newRow("How To Play") << int(kHowToPlay);
  QTest::newRow("About") << int(kAbout);
}

void WindowsTest::modalOverTheGame() {
  QFETCH(int, window);
  GameWindow game;
  QVERIFY(QTest::qWaitForWindowActive(&game.widget));
  WhenModalOpens([&](QDialog* dialog) {
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    game.Poke();
    QCOMPARE(game.clicks, 0);
    QCOMPARE(game.shortcuts, 0);
  });
  Show(window, &game.widget);
  // The same input reaches the game once the window is gone. The offscreen platform has no
  // window manager to hand the activation back.
  game.widget.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&game.widget));
  game.Poke();
  QCOMPARE(game.clicks, 1);
  QCOMPARE(game.shortcuts, 1);
}

void WindowsTest::focusAndButtons_data() {
  QTest::addColumn<int>("window");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<QString>("defaultButton");  // empty: none
  QTest::newRow("High Scores") << int(kHighScores) << "OKButton"
                               << "";
  QTest::newRow("How To Play") << int(kHowToPlay) << "OKButton"
                               << "";
  QTest::newRow("About") << int(kAbout) << "cmdOK"
                         << "cmdOK";
}

void WindowsTest::focusAndButtons() {
  QFETCH(int, window);
  QFETCH(QString, focus);
  QFETCH(QString, defaultButton);

  GameWindow game;
  WhenModalOpens([&](QDialog* dialog) {
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
      QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
      QCOMPARE(button->isDefault(), button->objectName() == defaultButton);
    }
  });
  Show(window, &game.widget);
}

void WindowsTest::keys_data() {
  QTest::addColumn<int>("window");
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("closes");
  // Escape presses the cancel button, and only About has one.
  QTest::newRow("High Scores, Escape") << int(kHighScores) << int(Qt::Key_Escape) << false;
  QTest::newRow("How To Play, Escape") << int(kHowToPlay) << int(Qt::Key_Escape) << false;
  QTest::newRow("About, Escape") << int(kAbout) << int(Qt::Key_Escape) << true;
  // Enter presses the focused button, the default one where there is one.
  QTest::newRow("High Scores, Enter") << int(kHighScores) << int(Qt::Key_Return) << true;
  QTest::newRow("How To Play, Enter") << int(kHowToPlay) << int(Qt::Key_Return) << true;
  QTest::newRow("How To Play, keypad Enter") << int(kHowToPlay) << int(Qt::Key_Enter) << true;
  QTest::newRow("About, Enter") << int(kAbout) << int(Qt::Key_Return) << true;
}

void WindowsTest::keys() {
  QFETCH(int, window);
  QFETCH(int, key);
  QFETCH(bool, closes);

  GameWindow game;
  WhenModalOpens([&](QDialog* dialog) {
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(dialog->windowHandle(), Qt::Key(key), modifiers);
    QCOMPARE(dialog->isVisible(), !closes);
    if (!closes) {
      // and the close box still closes it
      dialog->windowHandle()->close();
      QVERIFY(!dialog->isVisible());
    }
  });
  Show(window, &game.widget);
}

// Each opening builds the window from its design: nothing changed in one opening shows in
// the next.
void WindowsTest::builtAfreshEachTime() {
  GameWindow game;
  QPointer<QDialog> first;
  WhenModalOpens([&](QDialog* dialog) {
    first = dialog;
    dialog->findChild<QLabel*>(QStringLiteral("Label1"))->setText(QStringLiteral("changed"));
  });
  ShowHowToPlay(&game.widget);
  QVERIFY(first.isNull());
  WhenModalOpens([&](QDialog* dialog) {
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Game Play"));
  });
  ShowHowToPlay(&game.widget);
}

void WindowsTest::texts_data() {
  QTest::addColumn<int>("window");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("twips");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<double>("points");
  QTest::addColumn<bool>("bold");

  const QColor white(255, 255, 255);
  const QColor grey(224, 224, 224);
  const QColor yellow(255, 255, 192);
  auto row = [&](int window, const char* name, const char* text, QRect twips, QColor colour,
                 double points, bool bold) {
    QTest::newRow(name) << window << QString::fromLatin1(name)
                        << (text ? QString::fromUtf8(text) : QString()) << twips << colour << points
                        << bold;
  };
  row(kHowToPlay, "Label1", "Game Play", {120, 120, 2175, 375}, grey, 13.5, false);
  row(kHowToPlay, "Label2",
      "Quintaro is played on a five by five grid. On each turn, you roll the dice by clicking on "
      "\"Roll\", then place the roll in any available spot on the grid by clicking that spot.",
      {120, 480, 6015, 615}, white, 8.25, false);
  row(kHowToPlay, "Label3",
      "The object is to create the best possible dice poker hand on each column and row. The "
      "round's score is the sum of the scores from each column and row when all spots are "
      "filled. Scoring is calculated according to the following chart:",
      {120, 1200, 6015, 615}, white, 8.25, false);
  row(kHowToPlay, "Label4", "Pair = 5 points: Two rolls with the same number",
      {120, 1920, 5415, 375}, yellow, 9.75, true);
  row(kHowToPlay, "Label5", "Three of a Kind = 10 points: Three rolls with the same number",
      {120, 2280, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "Label6", "Two Pair = 15 points: Two sets of two rolls with the same number",
      {120, 2880, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "Label7", "Four of a Kind = 20 points: Four rolls with the same number",
      {120, 3480, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "Label8", "Full House = 25 points: One pair and one Three of a Kind",
      {120, 3840, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "Label9", "Small Straight = 30 points: Four rolls in numeric sequence",
      {120, 4200, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "Label10", "Large Straight = 40 points: Five rolls in numeric sequence",
      {120, 4560, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "Label11", "Five of a Kind = 50 points: Five rolls with the same number",
      {120, 4920, 6255, 495}, yellow, 9.75, true);
  row(kHowToPlay, "OKButton", "OK", {5040, 5400, 1215, 375}, {}, 0, false);

  row(kAbout, "lblTitle", "Quintaro", {1320, 120, 3885, 480}, white, 13.5, false);
  QTest::newRow("lblVersion") << int(kAbout) << "lblVersion"
                              << QStringLiteral("Version ") +
                                     QString::fromUtf8(build::kShortVersion)
                              << QRect(1320, 480, 3885, 225) << white << 8.25 << false;
  // The notices' wording is free; they only have to fit.
  row(kAbout, "Label1", nullptr, {1320, 840, 3975, 495}, white, 8.25, false);
  row(kAbout, "lblDisclaimer", nullptr, {120, 1920, 3870, 345}, white, 8.25, false);
  row(kAbout, "cmdOK", "OK", {3240, 1920, 1260, 345}, {}, 0, false);

  row(kHighScores, "OKButton", "OK", {4560, 120, 1335, 375}, {}, 0, false);
  row(kHighScores, "CancelButton", "Reset Scores", {4560, 600, 1335, 375}, {}, 0, false);
}

// Besides the text itself: it must fit its box in the font this machine gives, or it
// would be cut off or run into the next line of the chart; and where a box runs off the
// window or under a button, the text must stop short of them.
void WindowsTest::texts() {
  QFETCH(int, window);
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(QRect, twips);
  QFETCH(QColor, colour);
  QFETCH(double, points);
  QFETCH(bool, bold);

  std::unique_ptr<QDialog> dialog(Create(window, nullptr));
  auto* control = dialog->findChild<QWidget*>(name);
  QVERIFY(control);
  QCOMPARE(control->geometry(),
           style::TwipRect(twips.x(), twips.y(), twips.width(), twips.height()));

  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QCOMPARE(button->text(), text);
    return;
  }
  auto* label = qobject_cast<QLabel*>(control);
  QVERIFY(label);
  if (text.isNull()) {
    text = label->text();
    QVERIFY(!text.trimmed().isEmpty());
  }
  QCOMPARE(label->text(), text);
  QCOMPARE(label->textFormat(), Qt::PlainText);
  QVERIFY(!label->autoFillBackground());
  QCOMPARE(label->palette().color(QPalette::WindowText), colour);
  QCOMPARE(label->font().pixelSize(), qRound(points * 96 / 72));
  QCOMPARE(label->font().bold(), bold);
  QVERIFY(label->alignment().testFlag(Qt::AlignLeft));

  const QRect box = label->contentsRect();
  const QRect needed =
      label->fontMetrics().boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  const QString size = QStringLiteral("needs %1 x %2").arg(needed.width()).arg(needed.height());
  QVERIFY2(box.contains(needed), qPrintable(size));
  const QRect shown = needed.translated(label->pos());
  QVERIFY2(dialog->rect().contains(shown), qPrintable(size));
  for (const QPushButton* button : dialog->findChildren<QPushButton*>())
    QVERIFY2(!button->geometry().intersects(shown), qPrintable(button->objectName()));
}

// The rule is a grey line on top of a white one: grey above, white below, on the green.
void WindowsTest::etchedRule() {
  std::unique_ptr<QDialog> dialog(CreateAboutWindow(nullptr));
  const QImage image = dialog->grab().toImage();
  const QColor green(0, 128, 0), grey(128, 128, 128), white(255, 255, 255);
  QCOMPARE(image.pixelColor(100, 119), green);
  QCOMPARE(image.pixelColor(100, 120), grey);
  QCOMPARE(image.pixelColor(100, 121), white);
  QCOMPARE(image.pixelColor(100, 122), green);
  QCOMPARE(image.pixelColor(6, 120), grey);
  QCOMPARE(image.pixelColor(6, 121), green);
  QCOMPARE(image.pixelColor(311, 121), white);
  QCOMPARE(image.pixelColor(312, 120), green);
}

}  // namespace quintaro::testing

QTEST_MAIN(quintaro::testing::WindowsTest)
#include "windows_test.moc"
