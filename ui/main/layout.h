// SPDX-License-Identifier: MIT
// Where the game window puts its controls at a given outer size. Plain arithmetic with no
// window behind it: the window feeds in its outer size, the sizes come from the design, and
// the window applies the result. Nothing here rounds; positions become pixels in one place, in the
// window.
//
// The window does not call this while it is minimised, so a minimised window keeps the
// arrangement of its last normal or maximised size.
#pragma once

#include <array>
#include <optional>

#include "ui/main/design.h"

namespace quintaro {

struct Place {
  double left = 0;
  double top = 0;
  bool operator==(const Place&) const = default;
};

struct LineEnds {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  bool operator==(const LineEnds&) const = default;
};

struct MainWindowLayout {
  // The outer size that was laid out: the requested one, raised to the minimum.
  double width = 0;
  double height = 0;
  // Set when the requested size was below the minimum: the window must be given this
  // outer width or height. The rest of the result is already the arrangement of that size.
  std::optional<double> forceWidth;
  std::optional<double> forceHeight;

  std::array<std::array<Place, 5>, 5> spots{};  // img<R>_<C> at [R - 1][C - 1]
  std::array<Place, 5> rowLabels{};             // lbl_row<R>
  std::array<Place, 5> rowMarkers{};            // img_row<R>
  std::array<Place, 5> columnLabels{};          // lbl_col<C>
  std::array<Place, 5> columnMarkers{};         // img_col<C>
  Place total;                                  // lblTotal
  Place image1;
  Place newGame;      // imgNewGame
  Place rolled1;      // imgRolled1
  Place rolled2;      // imgRolled2
  Place rolledLabel;  // lblRolled
  std::array<LineEnds, 5> rowLines{};     // lin_row<R>
  std::array<LineEnds, 5> columnLines{};  // lin_col<C>
  LineEnds line1;

  // Rows and columns counted from 1, as in the control names.
  const Place& Spot(int row, int column) const { return spots[row - 1][column - 1]; }
  const Place& RowLabel(int row) const { return rowLabels[row - 1]; }
  const Place& RowMarker(int row) const { return rowMarkers[row - 1]; }
  const Place& ColumnLabel(int column) const { return columnLabels[column - 1]; }
  const Place& ColumnMarker(int column) const { return columnMarkers[column - 1]; }
  const LineEnds& RowLine(int row) const { return rowLines[row - 1]; }
  const LineEnds& ColumnLine(int column) const { return columnLines[column - 1]; }

  bool operator==(const MainWindowLayout&) const = default;
};

// Every place the layout sets, for an outer size in twips (frame, caption bar and menu bar
// included). Row 1 and column 1, the line ends that are never recomputed and the lefts of
// the bottom band keep their design values. A width of 6269 or less is laid out as 6270
// and a height of 8114 or less as 8115, the sizes the window is then forced to.
MainWindowLayout ComputeMainWindowLayout(double outerWidth, double outerHeight) noexcept;

// The window measures its client area (below the menu bar, status bar included); the
// arrangement is defined on the outer size. A fixed allowance rather than the frame the
// window manager happens to draw keeps the arrangement the same on every desktop.
constexpr double OuterWidthFromClient(double clientWidth) {
  return clientWidth + design::kFrameAllowanceWidth;
}
constexpr double OuterHeightFromClient(double clientHeight) {
  return clientHeight + design::kFrameAllowanceHeight;
}
constexpr double ClientWidthFromOuter(double outerWidth) {
  return outerWidth - design::kFrameAllowanceWidth;
}
constexpr double ClientHeightFromOuter(double outerHeight) {
  return outerHeight - design::kFrameAllowanceHeight;
}

}  // namespace quintaro
