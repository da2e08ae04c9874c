// SPDX-License-Identifier: MIT
#pragma once

#include <array>

// Collects non-owning pointers to the game window's widgets and menu actions, which Form1 fills in
// while it is constructed and then hands to its helpers, while Qt's parent objects own and delete
// what they point to.
class QAction;
class QLabel;
class QStatusBar;

namespace quintaro {

class PictureControl;
class LineControl;

// Every control of the game window, by its design name. Indexes run from 0: spots[R-1][C-1]
// is img<R>_<C>.
struct Form1Controls {
  std::array<std::array<PictureControl*, 5>, 5> spots{};
  std::array<QLabel*, 5> rowLabels{};
  std::array<QLabel*, 5> columnLabels{};
  std::array<PictureControl*, 5> rowMarkers{};
  std::array<PictureControl*, 5> columnMarkers{};
  std::array<LineControl*, 5> rowLines{};
  std::array<LineControl*, 5> columnLines{};
  PictureControl* image1 = nullptr;
  PictureControl* newGame = nullptr;
  PictureControl* rolled1 = nullptr;
  PictureControl* rolled2 = nullptr;
  QLabel* rolledLabel = nullptr;
  QLabel* total = nullptr;
  LineControl* line1 = nullptr;
  // Set after the controls and menus are built, but before the controller is created with this
  // struct.
  QStatusBar* statusBar = nullptr;
  QLabel* statusPanel = nullptr;

  QAction* mnuNewGame = nullptr;
  QAction* mnuGameRoll = nullptr;
  QAction* mnuGameHigh = nullptr;
  QAction* mnuGameExit = nullptr;
  QAction* mnuHelpHow = nullptr;
  QAction* mnuHelpAbout = nullptr;
};

}  // namespace quintaro
