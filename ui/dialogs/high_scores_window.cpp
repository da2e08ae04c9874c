// SPDX-License-Identifier: MIT
#include "high_scores_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <algorithm>

#include "design_dialog.h"
#include "ui/style.h"

namespace quintaro {
namespace {

// More than a line of the window can ever show, so the cut is never visible; it keeps a
// stamp of any length (the store is a file the player can edit) from being laid out whole.
constexpr qsizetype kMaxShownCharacters = 512;

// A stamp can come from anywhere: one line of plain characters, line breaks and other
// control characters shown as blanks, and no directional overrides that could move the
// score out of its place at the start of the line.
QString OneLine(const std::string& stamp, bool* cut) {
  // Four bytes at most per character: enough bytes for the characters that are kept.
  const std::size_t bytes = std::min(stamp.size(), std::size_t{4 * kMaxShownCharacters});
  QString text = QString::fromUtf8(stamp.data(), static_cast<qsizetype>(bytes));
  *cut = bytes < stamp.size();
  if (text.size() > kMaxShownCharacters) {
    qsizetype keep = kMaxShownCharacters;
    if (text.at(keep - 1).isHighSurrogate()) --keep;
    text.truncate(keep);
    *cut = true;
  }

  QString line;
  line.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue;
    const QChar::Category category = c.category();
    if (category == QChar::Other_Control || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph) {
      line.append(u' ');
    } else if ((c >= u'\u202A' && c <= u'\u202E') || (c >= u'\u2066' && c <= u'\u2069')) {
      continue;
    } else {
      line.append(c);
    }
  }
  return line;
}

QString ShownLine(const HighScoreEntry& entry, const QLabel& label) {
  bool cut = false;
  QString stamp = OneLine(entry.stamp, &cut);
  // A label lays its text out right to left when the first strong character is, which would
  // put the score at the right end: a stamp with right-to-left text is isolated, so the line
  // stays left to right whatever the stamp holds.
  const QList<uint> characters = stamp.toUcs4();
  if (std::any_of(characters.begin(), characters.end(), [](uint c) {
        return QChar::direction(c) == QChar::DirR || QChar::direction(c) == QChar::DirAL;
      }))
    stamp = QChar(0x2066) + stamp + QChar(0x2069);  // left-to-right isolate ... pop
  QString line = QString::number(entry.score) + QStringLiteral("  ") + stamp;
  if (cut) line.append(QChar(0x2026));
  return QFontMetrics(label.font()).elidedText(line, Qt::ElideRight, label.contentsRect().width());
}

}  // namespace

QDialog* CreateHighScoresWindow(QWidget* parent, const HighScoreTable& table) {
  using dialogs::AddButton;
  using dialogs::AddLabel;

  auto* window = new dialogs::DesignDialog(parent, QStringLiteral("frmHighScores"),
                                           QStringLiteral("High Scores"), {6030, 2145});

  // Created in tab order, so OK takes the focus when the window opens.
  QPushButton* ok = AddButton(window, "OKButton", {4560, 120, 1335, 375}, QStringLiteral("OK"));
  QPushButton* reset =
      AddButton(window, "CancelButton", {4560, 600, 1335, 375}, QStringLiteral("Reset Scores"));
  ok->setFocus();

  static constexpr const char* kNames[kHighScoreRanks] = {
      "lblHighScore0", "lblHighScore1", "lblHighScore2", "lblHighScore3", "lblHighScore4"};
  for (int i = 0; i < kHighScoreRanks; ++i) {
    const dialogs::LabelDesign design{kNames[i], QRectF(120, 120 + 360 * i, 4215, 375),
                                      style::kWhite, style::DesignFont(9.75, true), false};
    QLabel* label = AddLabel(window, design, QString());
    const QString shown = ShownLine(table.Rank(i + 1), *label);
    label->setText(shown);
    // A reader hears the rank with the line, also where the line holds only its 0.
    label->setAccessibleName(QStringLiteral("Rank %1: ").arg(i + 1) + shown.trimmed());
    label->setAccessibleDescription(QStringLiteral("Rank %1").arg(i + 1));
  }

  QObject::connect(ok, &QPushButton::clicked, window, &QDialog::accept);
  QObject::connect(reset, &QPushButton::clicked, window,
                   [window] { window->done(kResetScoresResult); });
  return window;
}

HighScoresChoice ShowHighScores(QWidget* parent, const HighScoreTable& table) {
  return CreateHighScoresWindow(parent, table)->exec() == kResetScoresResult
             ? HighScoresChoice::ResetScores
             : HighScoresChoice::Close;
}

}  // namespace quintaro
