// SPDX-License-Identifier: MIT
// What the three secondary windows share: frame, placement, modality, focus and keys; and
// the fixed texts of How To Play and About.
#include <quintaro/version.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QWindow>

#include "tests/support/modal.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/help_window.h"
#include "ui/dialogs/high_scores_window.h"

namespace quintaro::testing {
namespace {

enum Window { kHighScores, kHowToPlay, kAbout };

void Show(int window, QWidget* parent) {
  switch (window) {
    case kHighScores:
      ShowHighScores(parent, HighScoreTable{});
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
  switch (window) {
    case kHighScores:
      return CreateHighScoresWindow(parent, HighScoreTable{});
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
  void spokenWhole_data();
  void spokenWhole();
  void cleanup() { QVERIFY(NoModalLeftOver()); }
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
  QPointer<QWidget> seen;
  AnswerNextModal([&](QWidget* dialog) {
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
  AnswerNextModal([&](QWidget* dialog) {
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
  AnswerNextModal([&](QWidget* dialog) {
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
  AnswerNextModal([&](QWidget* dialog) {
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
  QPointer<QWidget> first;
  AnswerNextModal([&](QWidget* dialog) {
    first = dialog;
    dialog->findChild<QLabel*>(QStringLiteral("Label1"))->setText(QStringLiteral("changed"));
  });
  ShowHowToPlay(&game.widget);
  QVERIFY(first.isNull());
  AnswerNextModal([&](QWidget* dialog) {
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Game Play"));
  });
  ShowHowToPlay(&game.widget);
}

void WindowsTest::texts_data() {
  QTest::addColumn<int>("window");
  QTest::newRow("High Scores") << int(kHighScores);
  QTest::newRow("How To Play") << int(kHowToPlay);
  QTest::newRow("About") << int(kAbout);
}

// Every label of every window: its text is plain text, never markup; it fits its box in the
// font this machine gives, or it would be cut off or run into the next line of the chart;
// and where a box runs off the window or under a button, the text stops short of them.
void WindowsTest::texts() {
  QFETCH(int, window);

  HighScoreTable table;
  table.entries[0] = {500, "2024/12/31 23:59"};  // the widest line a real table holds
  std::unique_ptr<QDialog> dialog(window == kHighScores ? CreateHighScoresWindow(nullptr, table)
                                                         : Create(window, nullptr));
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  QVERIFY(!labels.isEmpty());
  for (const QLabel* label : labels) {
    const QString name = label->objectName();
    const QString text = label->text();
    QVERIFY2(!text.trimmed().isEmpty(), qPrintable(name));
    QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(name));

    const QRect box = label->contentsRect();
    const int flags = (label->wordWrap() ? Qt::TextWordWrap : 0) | int(label->alignment());
    const QRect needed = label->fontMetrics().boundingRect(box, flags, text);
    const QString what =
        name + QStringLiteral(" needs %1 x %2").arg(needed.width()).arg(needed.height());
    QVERIFY2(box.contains(needed), qPrintable(what));
    const QRect shown = needed.translated(label->pos());
    QVERIFY2(dialog->rect().contains(shown), qPrintable(what));
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
      QVERIFY2(!button->geometry().intersects(shown), qPrintable(what + " under " + button->objectName()));
  }
  if (window == kAbout) {
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
             QStringLiteral("Version ") + QString::fromUtf8(build::kShortVersion));
    // The address and the team's name that the metainfo, the manual page and the copyright
    // give, from the one place they are set.
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Support: %1\nWeb: %2")
                 .arg(QString::fromUtf8(build::kContactAddress), QString::fromUtf8(build::kHomepage)));
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("lblDisclaimer"))
                ->text()
                .startsWith(QStringLiteral("\u00a9 ") + QString::fromUtf8(build::kTeamName)));
  }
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

void WindowsTest::spokenWhole_data() {
  QTest::addColumn<int>("window");
  QTest::addColumn<QString>("opening");
  QTest::newRow("High Scores, empty table")
      << int(kHighScores) << "Rank 1: 0. Rank 2: 0. Rank 3: 0. Rank 4: 0. Rank 5: 0.";
  QTest::newRow("How To Play") << int(kHowToPlay)
                               << "Game Play. Quintaro is played on a five by five grid.";
  QTest::newRow("About") << int(kAbout) << "Quintaro. Version " + QString::fromUtf8(build::kShortVersion) + ".";
}

// A reader says a window's plain labels as it opens only when they are three words or more,
// and then not its description: every text of the window is in its description, in order
// from the top, and none is a plain label.
void WindowsTest::spokenWhole() {
  QFETCH(int, window);
  QFETCH(QString, opening);
  GameWindow game;
  QString description;
  AnswerNextModal([&](QWidget* dialog) {
    description = QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Description);
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      QAccessibleInterface* text = QAccessible::queryAccessibleInterface(label);
      const bool title = label->objectName() == QLatin1String(window == kAbout ? "lblTitle" : "Label1") &&
                         window != kHighScores;
      QVERIFY2(text->role() == (title ? QAccessible::Heading : QAccessible::Paragraph),
               qPrintable(label->objectName()));
      for (const QString& line : text->text(QAccessible::Name).split(u'\n'))
        QVERIFY2(description.contains(line.simplified()), qPrintable(line));
    }
  });
  Show(window, &game.widget);
  QVERIFY2(description.startsWith(opening), qPrintable(description));
}

}  // namespace quintaro::testing

QTEST_MAIN(quintaro::testing::WindowsTest)
#include "windows_test.moc"
