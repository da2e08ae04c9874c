// SPDX-License-Identifier: MIT
// frmAbout: the program's name, version, support contact and rights notice.
#pragma once

class QDialog;
class QWidget;

namespace quintaro {

// Builds the window from its design, not yet shown. It deletes itself when closed.
QDialog* CreateAboutWindow(QWidget* parent);

// Shows About modally over `parent` and returns once the player has closed it.
void ShowAbout(QWidget* parent);

}  // namespace quintaro
