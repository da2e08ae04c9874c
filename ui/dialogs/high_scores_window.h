// SPDX-License-Identifier: MIT
// frmHighScores: the five best totals, with OK and Reset Scores.
#pragma once

#include "engine/high_scores.h"

class QDialog;
class QWidget;

namespace quintaro {

// How the player closed the window. Reset Scores is the player's request to empty the table;
// the window itself writes nothing.
enum class HighScoresChoice { Close, ResetScores };

// The dialog's result when Reset Scores closed it; OK and the close box are plain closes.
inline constexpr int kResetScoresResult = 2;

// Builds the window for the table as it stands, not yet shown. Its labels are
// lblHighScore0 (rank 1, at the top) to lblHighScore4 (rank 5). It deletes itself when
// closed.
QDialog* CreateHighScoresWindow(QWidget* parent, const HighScoreTable& table);

// Shows the table modally over `parent` and returns once the player has closed the window,
// with the way it was closed.
HighScoresChoice ShowHighScores(QWidget* parent, const HighScoreTable& table);

}  // namespace quintaro
