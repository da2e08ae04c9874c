// SPDX-License-Identifier: MIT
#include "ui/main/layout.h"

namespace quintaro {

namespace {

// Neighbouring columns close up by 160 and rows by 80 on top of the share of the size
// each gets, so the board keeps room on the right for the row scores and below for the
// column scores.
constexpr double kColumnClosing = 160;
constexpr double kRowClosing = 80;

// The bottom band hangs from the bottom edge of the window.
constexpr double kLine1Above = 2500;
constexpr double kPicturesAbove = 2400;
constexpr double kRolledAbove = 2300;

constexpr double kRowLabelsBack = 500;  // from the right of the sixth share
constexpr double kRowLabelDrop = 240;
constexpr double kLastRowLabelDrop = 260;  // the design sets the last one slightly lower
constexpr double kColumnLabelDrop = 75;
constexpr double kMarkerOverlap = 150;  // the arrow's tail tucks under the fifth spot
constexpr double kNewGameGap = 100;

Place DesignPlace(const design::Rect& rect) { return {rect.left, rect.top}; }
LineEnds DesignEnds(const design::Segment& line) { return {line.x1, line.y1, line.x2, line.y2}; }

// The design sizes the arrangement is worked out from.
constexpr double kL0 = design::Spot(1, 1).left;  // origin of the horizontal rule
constexpr double kT0 = design::Spot(1, 1).top;   // origin of the vertical rule
constexpr double kLastSpotWidth = design::Spot(1, 5).width;
constexpr double kSpotWidth = design::Spot(1, 2).width;
constexpr double kBottomLeftSpotHeight = design::Spot(5, 1).height;
constexpr double kColumnMarkerWidth = design::ColumnMarker(2).width;

}  // namespace

MainWindowLayout ComputeMainWindowLayout(double outerWidth, double outerHeight) noexcept {
  MainWindowLayout out;

  // A size below the minimum is forced up, and the run raised by that change lays out the
  // forced size, so the arrangement is simply that of the forced size. The tests are
  // "more than one less than the minimum"; that differs from "less than the minimum" only
  // for fractional sizes, which a window measured in pixels never reports.
  out.width = outerWidth;
  if (!(outerWidth > design::kMinOuterWidth - 1)) {
    out.width = design::kMinOuterWidth;
    out.forceWidth = design::kMinOuterWidth;
  }
  out.height = outerHeight;
  if (!(outerHeight > design::kMinOuterHeight - 1)) {
    out.height = design::kMinOuterHeight;
    out.forceHeight = design::kMinOuterHeight;
  }
  const double w = out.width;
  const double h = out.height;

  // Start from the design: whatever the passes below do not write keeps its design place.
  for (int i = 1; i <= 5; ++i) {
    for (int c = 1; c <= 5; ++c) out.spots[i - 1][c - 1] = DesignPlace(design::Spot(i, c));
    out.rowLabels[i - 1] = DesignPlace(design::RowLabel(i));
    out.rowMarkers[i - 1] = DesignPlace(design::RowMarker(i));
    out.columnLabels[i - 1] = DesignPlace(design::ColumnLabel(i));
    out.columnMarkers[i - 1] = DesignPlace(design::ColumnMarker(i));
    out.rowLines[i - 1] = DesignEnds(design::kRowLines[i - 1]);
    out.columnLines[i - 1] = DesignEnds(design::kColumnLines[i - 1]);
  }
  out.total = DesignPlace(design::kTotal);
  out.image1 = DesignPlace(design::kImage1);
  out.newGame = DesignPlace(design::kNewGame);
  out.rolled1 = DesignPlace(design::kRolled1);
  out.rolled2 = DesignPlace(design::kRolled2);
  out.rolledLabel = DesignPlace(design::kRolledLabel);
  out.line1 = DesignEnds(design::kLine1);

  out.line1.x2 = w;

  // Across: columns 2 to 5 spread over the width right of the anchor.
  const double s = (w - kL0) / 6;
  std::array<double, 5> x{};
  x[0] = kL0;
  for (int c = 2; c <= 5; ++c) x[c - 1] = kL0 + (c - 1) * s - kColumnClosing * (c - 1);
  const double x5 = x[4];

  for (int c = 2; c <= 5; ++c) {
    for (int r = 1; r <= 5; ++r) out.spots[r - 1][c - 1].left = x[c - 1];
  }
  const double rowLabelLeft = kL0 + 5 * s - kRowLabelsBack;
  for (auto& label : out.rowLabels) label.left = rowLabelLeft;
  out.total.left = rowLabelLeft;
  for (auto& marker : out.rowMarkers) marker.left = x5 + kLastSpotWidth - kMarkerOverlap;
  for (auto& line : out.rowLines) line.x1 = x5;
  for (int c = 2; c <= 5; ++c) {
    const double middle = x[c - 1] + kSpotWidth / 2;
    out.columnLines[c - 1].x1 = middle;
    out.columnLines[c - 1].x2 = middle;
    out.columnMarkers[c - 1].left = middle - kColumnMarkerWidth / 2;
    out.columnLabels[c - 1].left = x[c - 1];
  }
  // Flush right with column 5 once the window is wide enough, never nearer than the gap
  // to the roll picture.
  const double flushRight = x5 + kLastSpotWidth - design::kNewGame.width;
  const double besideRoll = design::kImage1.left + design::kImage1.width + kNewGameGap;
  out.newGame.left = besideRoll < flushRight ? flushRight : besideRoll;

  // Down: rows 2 to 5 spread over the height above Line1 (all of it, not less the anchor's
  // top).
  out.line1.y1 = h - kLine1Above;
  out.line1.y2 = out.line1.y1;
  const double b = out.line1.y1;
  const double m = b / 6;
  out.image1.top = h - kPicturesAbove;
  out.newGame.top = h - kPicturesAbove;
  out.rolled1.top = h - kRolledAbove;
  out.rolled2.top = h - kRolledAbove;
  out.rolledLabel.top = h - kRolledAbove;

  double y5 = kT0;
  for (int r = 2; r <= 5; ++r) {
    const double y = kT0 + (r - 1) * m - kRowClosing * (r - 1);
    for (auto& spot : out.spots[r - 1]) spot.top = y;
    const double middle = y + design::Spot(r, 5).height / 2;
    out.rowLines[r - 1].y1 = middle;
    out.rowLines[r - 1].y2 = middle;
    out.rowMarkers[r - 1].top = y;
    out.rowLabels[r - 1].top = y + (r == 5 ? kLastRowLabelDrop : kRowLabelDrop);
    y5 = y;
  }
  const double belowBoard = kT0 + 5 * m;
  for (auto& label : out.columnLabels) label.top = belowBoard + kColumnLabelDrop;
  out.total.top = belowBoard;
  for (auto& marker : out.columnMarkers) marker.top = y5 + kBottomLeftSpotHeight - kMarkerOverlap;
  for (auto& line : out.columnLines) line.y1 = y5;

  return out;
}

}  // namespace quintaro
