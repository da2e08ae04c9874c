// SPDX-License-Identifier: MIT
#include "help_window.h"

#include <QPushButton>

#include "design_dialog.h"
#include "ui/style.h"

namespace quintaro {

// Builds the rules window from one table that pairs each label's design with its text, then adds a
// single OK button that closes it through accept(). ShowHowToPlay runs the finished window
// modally. No cancel button is set, so Escape does nothing here; the player leaves by OK or the
// close box.
QDialog* CreateHowToPlayWindow(QWidget* parent) {
  using dialogs::LabelDesign;

  auto* window = new dialogs::DesignDialog(parent, QStringLiteral("frmHelp"),
                                           QStringLiteral("How To Play Quintaro"), {6390, 5940});

  const QFont heading = style::DesignFont(13.5);
  const QFont body = style::DesignFont(8.25);
  const QFont chart = style::DesignFont(9.75, true);
  const QColor& yellow = style::kLightYellow;
  // Rows that stop after the font take LabelDesign's defaults, word wrap on and no heading. Some
  // places overlap: Label7 reaches down to 3480 + 495 = 3975 while Label8 starts at 3840, which
  // hides nothing because the labels are transparent.
  const struct {
    LabelDesign design;
    const char* text;
  } labels[] = {
      {{"Label1", {120, 120, 2175, 375}, style::kLightGrey, heading, true, true}, "Game Play"},
      {{"Label2", {120, 480, 6015, 615}, style::kWhite, body},
       "Quintaro is played on a five by five grid. On each turn, you roll the dice by clicking "
       "on \"Roll\", then place the roll in any available spot on the grid by clicking that "
       "spot."},
      {{"Label3", {120, 1200, 6015, 615}, style::kWhite, body},
       "The object is to create the best possible dice poker hand on each column and row. The "
       "round's score is the sum of the scores from each column and row when all spots are "
       "filled. Scoring is calculated according to the following chart:"},
      {{"Label4", {120, 1920, 5415, 375}, yellow, chart},
       "Pair = 5 points: Two rolls with the same number"},
      {{"Label5", {120, 2280, 6255, 495}, yellow, chart},
       "Three of a Kind = 10 points: Three rolls with the same number"},
      {{"Label6", {120, 2880, 6255, 495}, yellow, chart},
       "Two Pair = 15 points: Two sets of two rolls with the same number"},
      {{"Label7", {120, 3480, 6255, 495}, yellow, chart},
       "Four of a Kind = 20 points: Four rolls with the same number"},
      {{"Label8", {120, 3840, 6255, 495}, yellow, chart},
       "Full House = 25 points: One pair and one Three of a Kind"},
      {{"Label9", {120, 4200, 6255, 495}, yellow, chart},
       "Small Straight = 30 points: Four rolls in numeric sequence"},
      {{"Label10", {120, 4560, 6255, 495}, yellow, chart},
       "Large Straight = 40 points: Five rolls in numeric sequence"},
      {{"Label11", {120, 4920, 6255, 495}, yellow, chart},
       "Five of a Kind = 50 points: Five rolls with the same number"},
  };
  for (const auto& label : labels)
    dialogs::AddLabel(window, label.design, QString::fromUtf8(label.text));

  QPushButton* ok =
      dialogs::AddButton(window, "OKButton", {5040, 5400, 1215, 375}, QStringLiteral("OK"));
  // AddButton makes no default button; with the focus here, Space presses OK as soon as the window
  // is active.
  ok->setFocus();
  QObject::connect(ok, &QPushButton::clicked, window, &QDialog::accept);
  return window;
}

// The window deletes itself on closing, so its pointer must not be used after exec() returns.
void ShowHowToPlay(QWidget* parent) { CreateHowToPlayWindow(parent)->exec(); }

}  // namespace quintaro
