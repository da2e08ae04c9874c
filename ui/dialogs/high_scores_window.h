// SPDX-License-Identifier: MIT
// frmHighScores: the five best totals, with OK and Reset Scores.
#pragma once

#include "engine/high_scores.h"

class QDialog;
class QWidget;

namespace quintaro {

// Builds the window for the table as it stands, not yet shown. Its labels are
// lblHighScore0 (rank 1, at the top) to lblHighScore4 (rank 5). Reset Scores empties
// `table` and `store`, so both must outlive the window. It deletes itself when closed.
QDialog* CreateHighScoresWindow(QWidget* parent, HighScoreTable& table, SettingsStore& store);

// Shows the table modally over `parent` and returns once the player has closed the window.
void ShowHighScores(QWidget* parent, HighScoreTable& table, SettingsStore& store);

// The menu's way in: the table is read from the store again first, so that the window shows
// what the store holds now (another copy of the game may have written to it).
void ReloadAndShowHighScores(QWidget* parent, HighScoreTable& table, SettingsStore& store);

}  // namespace quintaro
