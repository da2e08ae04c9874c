// SPDX-License-Identifier: MIT
// What every window of the game shares: its units, colours and fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

namespace quintaro::style {

// Designs are measured in twips; 15 twips make one device-independent pixel, so on a 2x
// screen everything simply doubles.
inline constexpr double kTwipsPerPixel = 15.0;

inline int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline double PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
inline QPoint TwipsToPixels(double left, double top) { return {TwipsToPixels(left), TwipsToPixels(top)}; }
inline QSize TwipsToPixels(QSizeF twips) {
  return {TwipsToPixels(twips.width()), TwipsToPixels(twips.height())};
}
inline QRect TwipRect(double left, double top, double width, double height) {
  return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

inline const QColor kTableGreen{0, 128, 0};
inline const QColor kWhite{255, 255, 255};
inline const QColor kLightGrey{224, 224, 224};
inline const QColor kLightYellow{255, 255, 192};
inline const QColor kGrey{128, 128, 128};

// The design's face where the machine has it, otherwise a plain sans-serif of similar
// width. Sizes are design points turned into pixels at 96 dots per inch, so that text
// keeps its place in boxes measured in twips whatever the screen's own DPI setting says.
QFont DesignFont(double points, bool bold = false);

}  // namespace quintaro::style
