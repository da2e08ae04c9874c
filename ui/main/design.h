// SPDX-License-Identifier: MIT
// The game window as it is created, in twips. Plain data: the window builds its controls
// from it and the layout reads the places it never moves from it.
#pragma once

#include <array>

namespace quintaro::design {

struct Rect {
  double left;
  double top;
  double width;
  double height;
};

struct Segment {
  double x1;
  double y1;
  double x2;
  double y2;
};

// The client area below the menu bar, status bar included.
inline constexpr double kClientWidth = 6150;
inline constexpr double kClientHeight = 7305;

// The outer size is the client size plus a fixed allowance for frame, caption and menu
// bar, the same on every window manager, so that the arrangement never depends on how
// thick a particular desktop draws its frames.
inline constexpr double kFrameAllowanceWidth = 120;
inline constexpr double kFrameAllowanceHeight = 810;
inline constexpr double kMinOuterWidth = 6270;
inline constexpr double kMinOuterHeight = 8115;

constexpr Rect Spot(int row, int column) {
  return {240.0 + 840.0 * (column - 1), 360.0 + 840.0 * (row - 1), 750, 750};
}
constexpr Rect RowMarker(int row) { return {4200, 360.0 + 840.0 * (row - 1), 480, 720}; }
constexpr Rect ColumnMarker(int column) { return {240.0 + 840.0 * (column - 1), 4320, 720, 600}; }
constexpr Rect RowLabel(int row) { return {4800, 600.0 + 840.0 * (row - 1), 495, 255}; }
constexpr Rect ColumnLabel(int column) { return {240.0 + 840.0 * (column - 1), 5160, 735, 255}; }

inline constexpr Rect kImage1{0, 5760, 2955, 1125};
inline constexpr Rect kNewGame{3120, 5760, 2955, 1125};
inline constexpr Rect kRolled1{240, 5880, 750, 750};
inline constexpr Rect kRolled2{1080, 5880, 750, 750};
inline constexpr Rect kRolledLabel{2040, 5880, 1305, 825};
inline constexpr Rect kTotal{4560, 5040, 1095, 495};
inline constexpr Rect kStatusBar{0, 7050, 6150, 255};

inline constexpr Segment kLine1{0, 5640, 6120, 5640};

inline constexpr std::array<Segment, 5> kRowLines{{
    {4080, 720, 480, 720},
    {3960, 1560, 600, 1560},
    {3960, 2400, 600, 2400},
    {4080, 3240, 600, 3240},
    {3960, 4080, 600, 4080},
}};

inline constexpr std::array<Segment, 5> kColumnLines{{
    {585, 4080, 585, 720},
    {1440, 4320, 1440, 720},
    {2280, 4200, 2280, 720},
    {3120, 4200, 3120, 720},
    {3960, 4200, 3960, 720},
}};

inline constexpr double kLine1WidthPixels = 4;
inline constexpr double kScoreLineWidthPixels = 8;

}  // namespace quintaro::design
