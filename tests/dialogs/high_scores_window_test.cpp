// SPDX-License-Identifier: MIT
#include "ui/dialogs/high_scores_window.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "tests/support/modal.h"

// Tests the high score window: the text of its lines, how they cope with hostile or huge stamps,
// and what each way of closing returns. The line tests build the dialog directly with
// CreateHighScoresWindow and inspect its labels, while the closing test runs ShowHighScores and
// acts on the modal dialog through a callback registered beforehand. The metatype declaration lets
// the expected choice travel through a QtTest data column. After each test function or data row,
// cleanup verifies that no modal window is left over.
Q_DECLARE_METATYPE(quintaro::HighScoresChoice)

namespace quintaro::testing {
namespace {

// Labels are numbered from 0 while ranks count from 1, so index 2 is the line for rank 3. The
// result is null when the dialog has no such label.
QLabel* Line(QDialog& dialog, int index) {
  return dialog.findChild<QLabel*>(QStringLiteral("lblHighScore%1").arg(index));
}

HighScoreTable FullTable() {
  HighScoreTable table;
  table.entries = {{{300, "2024/1/2 10:00"},
                    {250, "2024/1/3 11:30"},
                    {200, "2024/2/1 0:05"},
                    {150, "2024/3/7 9:05"},
                    {100, "2024/12/31 23:59"}}};
  return table;
}

}  // namespace

class HighScoresWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void bestFirst();
  void line_data();
  void line();
  void scoreStaysAtTheStart_data();
  void scoreStaysAtTheStart();
  void longStamp_data();
  void longStamp();
  void closing_data();
  void closing();
  void cleanup() { QVERIFY(NoModalLeftOver()); }
};

void HighScoresWindowTest::bestFirst() {
  HighScoreTable table = FullTable();
  std::unique_ptr<QDialog> dialog(CreateHighScoresWindow(nullptr, table));
  const QStringList expected = {"300  2024/1/2 10:00", "250  2024/1/3 11:30", "200  2024/2/1 0:05",
                                "150  2024/3/7 9:05", "100  2024/12/31 23:59"};
  for (int i = 0; i < 5; ++i) {
    QLabel* label = Line(*dialog, i);
    QVERIFY(label);
    QCOMPARE(label->text(), expected[i]);
    QCOMPARE(label->accessibleName(), QStringLiteral("Rank %1: ").arg(i + 1) + expected[i]);
    QCOMPARE(label->accessibleDescription(), QStringLiteral("Rank %1").arg(i + 1));
  }
  // The labels' numbers alone do not prove the order on screen, so the positions are compared as
  // well.
  QVERIFY(Line(*dialog, 0)->y() < Line(*dialog, 4)->y());
}

void HighScoresWindowTest::line_data() {
  QTest::addColumn<int>("score");
  QTest::addColumn<QByteArray>("stamp");
  QTest::addColumn<QString>("shown");
  // The two separating spaces stay even when there is no stamp to follow them.
  QTest::newRow("empty entry") << 0 << QByteArray() << "0  ";
  QTest::newRow("score and stamp") << 235 << QByteArray("2024/3/7 9:05") << "235  2024/3/7 9:05";
  QTest::newRow("negative score") << -3 << QByteArray("x") << "-3  x";
  // The stamps come from a file the player can edit: they are text, never markup.
  QTest::newRow("markup") << 12 << QByteArray("<b>x</b>") << "12  <b>x</b>";
  QTest::newRow("entity") << 12 << QByteArray("&amp;&lt;") << "12  &amp;&lt;";
  // One line per rank, whatever the stamp holds.
  QTest::newRow("line breaks") << 40 << QByteArray("a\r\nb\nc\rd") << "40  a b c d";
  // The explicit length of 5 keeps the NUL and the c after it; without it the array would end at
  // the NUL, after 3 bytes.
  QTest::newRow("tab and nul") << 40 << QByteArray("a\tb\0c", 5) << "40  a b c";
  QTest::newRow("line separator") << 40 << QByteArray("a\u2028b") << "40  a b";
  // The override character is dropped, and what remains reads left to right, so no isolate marks
  // are expected around it.
  QTest::newRow("direction override") << 7 << QByteArray("\u202Eabc") << "7  abc";
  // A stamp that starts right to left is kept but wrapped in U+2066 and U+2069, a left-to-right
  // isolate, so it cannot reorder the score before it.
  QTest::newRow("right-to-left mark") << 235 << QByteArray("\u200F2024/3/7 9:05")
                                      << "235  \u2066\u200F2024/3/7 9:05\u2069";
  QTest::newRow("right-to-left letters") << 235 << QByteArray("\u05D0\u05D1 9:05")
                                         << "235  \u2066\u05D0\u05D1 9:05\u2069";
  QTest::newRow("utf-8") << 90 << QByteArray("2024/3/7 9:05 \xc3\xa9t\xc3\xa9")
                         << "90  2024/3/7 9:05 \u00e9t\u00e9";
}

void HighScoresWindowTest::line() {
  QFETCH(int, score);
  QFETCH(QByteArray, stamp);
  QFETCH(QString, shown);

  HighScoreTable table = FullTable();
  // Only the middle entry is replaced, so the line under test has ordinary neighbours; the scores
  // in the rows all fit in 16 bits.
  table.entries[2] = {static_cast<std::int16_t>(score), stamp.toStdString()};
  std::unique_ptr<QDialog> dialog(CreateHighScoresWindow(nullptr, table));
  QLabel* label = Line(*dialog, 2);
  QCOMPARE(label->text(), shown);
  QCOMPARE(label->textFormat(), Qt::PlainText);
  // A reader hears the rank first, also on a line that holds only its 0.
  QCOMPARE(label->accessibleName(), QStringLiteral("Rank 3: ") + shown.trimmed());
  QCOMPARE(label->accessibleDescription(), QStringLiteral("Rank 3"));
}

void HighScoresWindowTest::scoreStaysAtTheStart_data() {
  QTest::addColumn<QByteArray>("stamp");
  QTest::newRow("right-to-left mark") << QByteArray("\u200F2024/3/7 9:05");
  QTest::newRow("Hebrew") << QByteArray("\u05D0\u05D1\u05D2 2024/3/7 9:05");
  QTest::newRow("Arabic") << QByteArray("\u0627\u0644 9:05");
}

// No stamp moves the score: as drawn, the start of the line is the same as with no stamp.
void HighScoresWindowTest::scoreStaysAtTheStart() {
  QFETCH(QByteArray, stamp);
  // Draws the first line for a given stamp and returns only its left edge as an image, so that two
  // stamps can be compared pixel by pixel.
  const auto start = [](const std::string& text) {
    HighScoreTable table;
    table.entries[0] = {235, text};
    std::unique_ptr<QDialog> dialog(CreateHighScoresWindow(nullptr, table));
    dialog->show();
    QLabel* label = Line(*dialog, 0);
    // Wide enough for the score and one of the two spaces, so the stamp's own glyphs stay outside
    // the compared strip.
    const int width = label->fontMetrics().horizontalAdvance(QStringLiteral("235 "));
    return label->grab().toImage().copy(0, 0, width, label->height());
  };
  QCOMPARE(start(stamp.toStdString()), start(""));
}

void HighScoresWindowTest::longStamp_data() {
  QTest::addColumn<QByteArray>("stamp");
  QTest::newRow("a megabyte") << QByteArray(1 << 20, '9');
  // Each repeat is 14 bytes, so 75000 of them make 1050000 bytes, with a line break in every one.
  QTest::newRow("a megabyte of lines") << QByteArray("2024/3/7 9:05\n").repeated(75000);
  // Zero-width spaces add length but no visible width, so a cut judged by width alone would not
  // notice the 100000 characters after the x.
  QTest::newRow("invisible after the cut")
      << QByteArray("x") + QByteArray("\u200b").repeated(100000);
  // Each four-byte sequence becomes two UTF-16 units, so the number of units is twice the number
  // of characters.
  QTest::newRow("wide characters") << QByteArray("\xf0\x9f\x8e\xb2").repeated(100000);
}

// A stamp of any length keeps the window at its size and shows as one line cut short with
// an ellipsis, never laid out whole.
void HighScoresWindowTest::longStamp() {
  QFETCH(QByteArray, stamp);

  HighScoreTable table;
  table.entries[0] = {420, stamp.toStdString()};
  std::unique_ptr<QDialog> dialog(CreateHighScoresWindow(nullptr, table));
  dialog->show();
  QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

  // The size and the label's geometry are exact, so a layout that grew with the text would fail
  // here.
  QCOMPARE(dialog->size(), QSize(402, 143));
  QLabel* label = Line(*dialog, 0);
  QCOMPARE(label->geometry(), QRect(8, 8, 281, 25));
  QVERIFY(label->text().startsWith(QStringLiteral("420  ")));
  QVERIFY(label->text().endsWith(QChar(0x2026)));
  QVERIFY(!label->text().contains(u'\n'));
  QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
  // The spoken name must carry the shortened text too, not the whole stamp.
  QCOMPARE(label->accessibleName(), QStringLiteral("Rank 1: ") + label->text());
  QCOMPARE(Line(*dialog, 1)->text(), QStringLiteral("0  "));
}

void HighScoresWindowTest::closing_data() {
  QTest::addColumn<QString>("target");  // the button the events go to; empty: the window
  QTest::addColumn<QTestEventList>("events");
  QTest::addColumn<bool>("thenCloseBox");
  QTest::addColumn<HighScoresChoice>("choice");

  QTestEventList click;
  click.addMouseClick(Qt::LeftButton);
  QTestEventList enter;
  enter.addKeyClick(Qt::Key_Return);
  // Tab moves the focus off OK, where it starts, so that Enter then presses Reset Scores.
  QTestEventList tabEnter;
  tabEnter.addKeyClick(Qt::Key_Tab);
  tabEnter.addKeyClick(Qt::Key_Return);
  QTestEventList escape;
  escape.addKeyClick(Qt::Key_Escape);

  QTest::newRow("OK") << "OKButton" << click << false << HighScoresChoice::Close;
  QTest::newRow("Enter on OK") << "" << enter << false << HighScoresChoice::Close;
  QTest::newRow("close box") << "" << QTestEventList() << true << HighScoresChoice::Close;
  // The object named CancelButton is the one that resets the scores.
  QTest::newRow("Reset Scores") << "CancelButton" << click << false << HighScoresChoice::ResetScores;
  QTest::newRow("Enter on Reset Scores") << "" << tabEnter << false << HighScoresChoice::ResetScores;
  // Escape has no cancel button to press here: it must never reach Reset Scores.
  QTest::newRow("Escape, then close box") << "" << escape << true << HighScoresChoice::Close;
}

// Every way of closing the window closes it at once and destroys it; only Reset Scores asks
// for the table to be emptied, which the window leaves to its caller.
void HighScoresWindowTest::closing() {
  QFETCH(QString, target);
  QFETCH(QTestEventList, events);
  QFETCH(bool, thenCloseBox);
  QFETCH(HighScoresChoice, choice);

  QPointer<QDialog> seen;
  bool closedByAction = false;
  // Registered before ShowHighScores, which returns only once the window has closed. A failed
  // QVERIFY in here leaves just the lambda, so closedByAction stays false and the check after the
  // call fails as well.
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    QVERIFY(dialog);
    seen = dialog;
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QWidget* to = target.isEmpty() ? static_cast<QWidget*>(dialog) : dialog->findChild<QPushButton*>(target);
    QVERIFY(to);
    events.simulate(to);
    if (thenCloseBox) {
      // For the Escape row this proves that the key left the window open; the close box then ends
      // it.
      QVERIFY(dialog->isVisible());
      dialog->windowHandle()->close();
    }
    // Read straight after the action, with no further wait, so a window that closed late would
    // count as still open.
    closedByAction = !dialog->isVisible();
  });
  const HighScoreTable table = FullTable();
  QCOMPARE(ShowHighScores(nullptr, table), choice);

  QVERIFY(closedByAction);
  // QPointer turns null when its object is destroyed, so a dialog that was merely hidden fails
  // here.
  QVERIFY(seen.isNull());
}

}  // namespace quintaro::testing

QTEST_MAIN(quintaro::testing::HighScoresWindowTest)
#include "high_scores_window_test.moc"
