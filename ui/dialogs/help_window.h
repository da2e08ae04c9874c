// SPDX-License-Identifier: MIT
// frmHelp: the rules and the scoring chart.
#pragma once

class QDialog;
class QWidget;

namespace quintaro {

// Builds the window from its design, not yet shown. It deletes itself when closed.
QDialog* CreateHowToPlayWindow(QWidget* parent);

// Shows How To Play modally over `parent` and returns once the player has closed it.
void ShowHowToPlay(QWidget* parent);

}  // namespace quintaro
