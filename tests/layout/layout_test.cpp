// SPDX-License-Identifier: MIT
#include "ui/main/layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quintaro {
namespace {

// Checks the geometry that ComputeMainWindowLayout derives from an outer width and height. Tables
// of Figure cases go through LayoutFigures, which compares hand-worked coordinates with the
// computed ones; the other tests check relations instead, such as what stays put, what is forced
// to the minimum and where a rule switches. Each test computes its own layouts and shares nothing
// but the constants, so order does not matter. The minimum size comes from the design header while
// the expected numbers are literals for 6270 x 8115, so a change to that minimum means working the
// figures out again.
constexpr double kMinW = design::kMinOuterWidth;
constexpr double kMinH = design::kMinOuterHeight;

// A figure worked out by hand: one coordinate of a group of controls, for the indices
// `first`, `first + 1`, ... given by `expected`.
struct Figure {
  // Also becomes the end of the test's name through FigureName, so it must be unique within one
  // instantiation and use only characters GoogleTest accepts in names. The same id may appear
  // under both AtMinimum and Maximised, whose prefixes differ.
  const char* id;
  double width;
  double height;
  // A plain function pointer, so the lambdas in the tables cannot capture anything. Figures for a
  // single control ignore the index.
  double (*get)(const MainWindowLayout&, int);
  // Some groups start at 2 because their first member does not follow the pitch. Column lines run
  // 1460, 2305 and so on, 845 apart, while column 1's line stays at 585.
  int first;
  // Its length decides how many indices are checked; an empty list would make the case pass
  // without comparing anything.
  std::vector<double> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Figure. Without it a failing case would be shown as raw bytes.
void PrintTo(const Figure& figure, std::ostream* os) { *os << figure.id; }

class LayoutFigures : public testing::TestWithParam<Figure> {};

// Computes one layout per figure and reads all its indices from it. EXPECT_NEAR does not stop the
// test, so a single run reports each wrong index.
TEST_P(LayoutFigures, MatchToTwoDecimals) {
  const Figure& f = GetParam();
  const MainWindowLayout layout = ComputeMainWindowLayout(f.width, f.height);
  for (std::size_t i = 0; i < f.expected.size(); ++i) {
    const int index = f.first + static_cast<int>(i);
    // The expected values are rounded to two decimals, which can put them up to 0.005 off. Row 2's
    // top is 360 + 855.8333 = 1215.8333 against the listed 1215.83.
    EXPECT_NEAR(f.get(layout, index), f.expected[i], 0.005) << f.id << " " << index;
  }
}

// Replaces GoogleTest's default numeric suffix, so a failure names the figure rather than its
// position in the table.
std::string FigureName(const testing::TestParamInfo<Figure>& info) { return info.param.id; }

using L = const MainWindowLayout&;

// The figures the game's layout is defined by, at the minimum size 6270 x 8115.
INSTANTIATE_TEST_SUITE_P(
    AtMinimum, LayoutFigures,
    testing::Values(
        Figure{"ColumnLeftEdges", kMinW, kMinH, [](L l, int c) { return l.Spot(3, c).left; }, 1,
               {240, 1085, 1930, 2775, 3620}},
        Figure{"RowLabelLeft", kMinW, kMinH, [](L l, int r) { return l.RowLabel(r).left; }, 1,
               {4765, 4765, 4765, 4765, 4765}},
        Figure{"TotalLeft", kMinW, kMinH, [](L l, int) { return l.total.left; }, 1, {4765}},
        Figure{"RowMarkerLeft", kMinW, kMinH, [](L l, int r) { return l.RowMarker(r).left; }, 1,
               {4220, 4220, 4220, 4220, 4220}},
        Figure{"RowLineX1", kMinW, kMinH, [](L l, int r) { return l.RowLine(r).x1; }, 1,
               {3620, 3620, 3620, 3620, 3620}},
        Figure{"ColumnLineX1", kMinW, kMinH, [](L l, int c) { return l.ColumnLine(c).x1; }, 2,
               {1460, 2305, 3150, 3995}},
        Figure{"ColumnLineX2", kMinW, kMinH, [](L l, int c) { return l.ColumnLine(c).x2; }, 2,
               {1460, 2305, 3150, 3995}},
        Figure{"ColumnMarkerLeft", kMinW, kMinH, [](L l, int c) { return l.ColumnMarker(c).left; },
               2, {1100, 1945, 2790, 3635}},
        Figure{"NewGameLeft", kMinW, kMinH, [](L l, int) { return l.newGame.left; }, 1, {3055}},
        Figure{"Line1Y1", kMinW, kMinH, [](L l, int) { return l.line1.y1; }, 1, {5615}},
        Figure{"Line1Y2", kMinW, kMinH, [](L l, int) { return l.line1.y2; }, 1, {5615}},
        Figure{"Image1Top", kMinW, kMinH, [](L l, int) { return l.image1.top; }, 1, {5715}},
        Figure{"NewGameTop", kMinW, kMinH, [](L l, int) { return l.newGame.top; }, 1, {5715}},
        Figure{"Rolled1Top", kMinW, kMinH, [](L l, int) { return l.rolled1.top; }, 1, {5815}},
        Figure{"Rolled2Top", kMinW, kMinH, [](L l, int) { return l.rolled2.top; }, 1, {5815}},
        Figure{"RolledLabelTop", kMinW, kMinH, [](L l, int) { return l.rolledLabel.top; }, 1,
               {5815}},
        Figure{"RowTopEdges", kMinW, kMinH, [](L l, int r) { return l.Spot(r, 4).top; }, 1,
               {360, 1215.83, 2071.67, 2927.5, 3783.33}},
        // Row 5's label sits 260 below its row, the others 240.
        Figure{"RowLabelTop", kMinW, kMinH, [](L l, int r) { return l.RowLabel(r).top; }, 2,
               {1455.83, 2311.67, 3167.5, 4043.33}},
        Figure{"RowLineY1", kMinW, kMinH, [](L l, int r) { return l.RowLine(r).y1; }, 2,
               {1590.83, 2446.67, 3302.5, 4158.33}},
        Figure{"RowLineY2", kMinW, kMinH, [](L l, int r) { return l.RowLine(r).y2; }, 2,
               {1590.83, 2446.67, 3302.5, 4158.33}},
        Figure{"ColumnLabelTop", kMinW, kMinH, [](L l, int c) { return l.ColumnLabel(c).top; }, 1,
               {5114.17, 5114.17, 5114.17, 5114.17, 5114.17}},
        Figure{"TotalTop", kMinW, kMinH, [](L l, int) { return l.total.top; }, 1, {5039.17}},
        Figure{"ColumnMarkerTop", kMinW, kMinH, [](L l, int c) { return l.ColumnMarker(c).top; },
               1, {4383.33, 4383.33, 4383.33, 4383.33, 4383.33}},
        Figure{"ColumnLineY1", kMinW, kMinH, [](L l, int c) { return l.ColumnLine(c).y1; }, 1,
               {3783.33, 3783.33, 3783.33, 3783.33, 3783.33}}),
    FigureName);

// A maximised window on a 1920 x 1080 pixel screen (28800 x 16200 twips) follows the same
// rules: S = 4760, column pitch 4600; B = 13700, M = 2283.33, row pitch 2203.33.
INSTANTIATE_TEST_SUITE_P(
    Maximised, LayoutFigures,
    testing::Values(
        Figure{"ColumnLeftEdges", 28800, 16200, [](L l, int c) { return l.Spot(1, c).left; }, 1,
               {240, 4840, 9440, 14040, 18640}},
        Figure{"RowTopEdges", 28800, 16200, [](L l, int r) { return l.Spot(r, 1).top; }, 1,
               {360, 2563.33, 4766.67, 6970, 9173.33}},
        Figure{"RowLabelLeft", 28800, 16200, [](L l, int r) { return l.RowLabel(r).left; }, 1,
               {23540}},
        Figure{"RowLabelTop", 28800, 16200, [](L l, int r) { return l.RowLabel(r).top; }, 4,
               {7210, 9433.33}},
        Figure{"RowMarkerLeft", 28800, 16200, [](L l, int r) { return l.RowMarker(r).left; }, 3,
               {19240}},
        Figure{"ColumnMarker5", 28800, 16200, [](L l, int) { return l.ColumnMarker(5).left; }, 1,
               {18655}},
        Figure{"ColumnMarkerTop", 28800, 16200, [](L l, int c) { return l.ColumnMarker(c).top; },
               1, {9773.33}},
        Figure{"TotalTop", 28800, 16200, [](L l, int) { return l.total.top; }, 1, {11776.67}},
        Figure{"ColumnLabelTop", 28800, 16200, [](L l, int c) { return l.ColumnLabel(c).top; }, 2,
               {11851.67}},
        Figure{"NewGameLeft", 28800, 16200, [](L l, int) { return l.newGame.left; }, 1, {16435}},
        Figure{"Line1", 28800, 16200,
               [](L l, int i) { return i == 1 ? l.line1.x2 : l.line1.y1; }, 1, {28800, 13700}},
        Figure{"RolledTop", 28800, 16200, [](L l, int) { return l.rolled2.top; }, 1, {13900}}),
    FigureName);

// The figures at the minimum size sample column lefts along row 3 and row tops along column 4.
// This covers all 25 spots, so a left that varied with the row, or a top with the column, would
// show.
TEST(Layout, EverySpotSitsOnItsColumnEdgeAndRowTop) {
  const double lefts[] = {240, 1085, 1930, 2775, 3620};
  const double tops[] = {360, 1215.83, 2071.67, 2927.5, 3783.33};
  const MainWindowLayout layout = ComputeMainWindowLayout(kMinW, kMinH);
  for (int r = 1; r <= 5; ++r) {
    for (int c = 1; c <= 5; ++c) {
      SCOPED_TRACE(testing::Message() << "img" << r << "_" << c);
      EXPECT_NEAR(layout.Spot(r, c).left, lefts[c - 1], 0.005);
      EXPECT_NEAR(layout.Spot(r, c).top, tops[r - 1], 0.005);
    }
  }
}

// The new-game picture stays 100 right of the roll picture until its right edge can sit
// flush with column 5's.
TEST(Layout, NewGamePictureSwitchesToFollowColumn5At8730) {
  // At 8730 both rules give 3055. Past that the picture follows column 5, which lies four pitches
  // from column 1, and each pitch grows by a sixth of the added width: 1200 more gives 4 x 200 =
  // 800, hence 3855 at 9930.
  const struct {
    double width;
    double left;
  } cases[] = {{6270, 3055}, {8000, 3055}, {8730, 3055}, {9930, 3855}};
  for (const auto& c : cases) {
    const MainWindowLayout layout = ComputeMainWindowLayout(c.width, kMinH);
    EXPECT_NEAR(layout.newGame.left, c.left, 0.005) << "width " << c.width;
  }
  const MainWindowLayout wide = ComputeMainWindowLayout(9930, kMinH);
  // Adding 750 to the spot's left gives column 5's right edge. This ties the two controls to each
  // other, where the table above only pins the picture's own left.
  EXPECT_DOUBLE_EQ(wide.newGame.left + design::kNewGame.width, wide.Spot(1, 5).left + 750);
}

// A size below the minimum in either direction is forced to the minimum in that direction
// and laid out exactly as the forced size; the other direction keeps the current size.
TEST(Layout, BelowTheMinimumIsLaidOutAsTheMinimum) {
  const struct {
    double width, height;
    // An empty optional means that direction needs no forcing. A size exactly at the minimum
    // counts as large enough; one twip less, 6269 or 8114, is forced.
    std::optional<double> forceWidth, forceHeight;
    double laidWidth, laidHeight;
  } cases[] = {
      {6270, 8115, std::nullopt, std::nullopt, 6270, 8115},
      {6269, 9000, 6270, std::nullopt, 6270, 9000},
      {7000, 8114, std::nullopt, 8115, 7000, 8115},
      {6269, 8114, 6270, 8115, 6270, 8115},
      {0, -500, 6270, 8115, 6270, 8115},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // Not const, because the force fields are cleared further down before the comparison.
    MainWindowLayout layout = ComputeMainWindowLayout(c.width, c.height);
    EXPECT_EQ(layout.forceWidth, c.forceWidth);
    EXPECT_EQ(layout.forceHeight, c.forceHeight);
    EXPECT_EQ(layout.width, c.laidWidth);
    EXPECT_EQ(layout.height, c.laidHeight);

    // Asking for the laid-out size directly forces nothing, as the first case shows, so the two
    // requests are emptied here. What remains must match the layout of that size exactly.
    layout.forceWidth.reset();
    layout.forceHeight.reset();
    EXPECT_TRUE(layout == ComputeMainWindowLayout(c.laidWidth, c.laidHeight));
  }
}

// Row 1, column 1, the line ends the rules never recompute and the lefts of the bottom band
// keep their design places at every size.
class KeptPlaces : public testing::TestWithParam<std::pair<double, double>> {};

// Compares with EXPECT_EQ rather than a tolerance: these places must equal the design values to
// the last bit, at sizes below, at and far above the minimum.
TEST_P(KeptPlaces, KeepTheirDesignValues) {
  const auto [w, h] = GetParam();
  const MainWindowLayout l = ComputeMainWindowLayout(w, h);
  // The index serves as a row in some checks and as a column in others: column 1 keeps its left in
  // each row, and row 1 keeps its top in each column.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(testing::Message() << "row or column " << i);
    EXPECT_EQ(l.Spot(i, 1).left, design::Spot(i, 1).left);
    EXPECT_EQ(l.Spot(1, i).top, design::Spot(1, i).top);
    // The design line arrays count from 0, while the layout's accessors count from 1.
    EXPECT_EQ(l.RowLine(i).x2, design::kRowLines[i - 1].x2);
    EXPECT_EQ(l.ColumnLine(i).y2, design::kColumnLines[i - 1].y2);
  }
  EXPECT_EQ(l.RowMarker(1).top, design::RowMarker(1).top);
  EXPECT_EQ(l.RowLabel(1).top, design::RowLabel(1).top);
  // Row 1's line is not on the pattern of the rows below. Row 2's sits 375 under its row top
  // (1590.83 - 1215.83), which would put row 1's at 735 instead of 720.
  EXPECT_EQ(l.RowLine(1).y1, 720);
  EXPECT_EQ(l.RowLine(1).y2, 720);
  EXPECT_EQ(l.ColumnLabel(1).left, design::ColumnLabel(1).left);
  EXPECT_EQ(l.ColumnMarker(1).left, design::ColumnMarker(1).left);
  // The same exception across: the lines of columns 2 to 5 stand 375 right of their column's edge
  // at the minimum size, which would give 615 here.
  EXPECT_EQ(l.ColumnLine(1).x1, 585);
  EXPECT_EQ(l.ColumnLine(1).x2, 585);
  EXPECT_EQ(l.line1.x1, 0);
  EXPECT_EQ(l.image1.left, 0);
  EXPECT_EQ(l.rolled1.left, 240);
  EXPECT_EQ(l.rolled2.left, 1080);
  EXPECT_EQ(l.rolledLabel.left, 2040);
}

// Stretches each direction alone as well as both together, so a place that wrongly followed the
// width or the height would be caught. 100 x 100 is laid out as the minimum.
INSTANTIATE_TEST_SUITE_P(Sizes, KeptPlaces,
                         testing::Values(std::pair{100.0, 100.0}, std::pair{kMinW, kMinH},
                                         std::pair{9930.0, 8115.0}, std::pair{6270.0, 20000.0},
                                         std::pair{28800.0, 16200.0}, std::pair{60000.0, 40000.0}));

// The arrangement depends only on the size asked for, never on an earlier one.
TEST(Layout, DependsOnlyOnTheCurrentSize) {
  // The calls in between use a much larger size and one below the minimum, and their results are
  // dropped. If anything were carried over from one call to the next, including a forced size, the
  // repeated 7000 x 9000 layout could differ from the first.
  const MainWindowLayout first = ComputeMainWindowLayout(7000, 9000);
  ComputeMainWindowLayout(28800, 16200);
  ComputeMainWindowLayout(5000, 5000);
  EXPECT_TRUE(ComputeMainWindowLayout(7000, 9000) == first);
}

}  // namespace
}  // namespace quintaro
