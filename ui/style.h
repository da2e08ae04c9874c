// SPDX-License-Identifier: MIT
// What every window of the game shares: its units, colours and fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

#include "assets/palette.h"

class QPainter;
class QRectF;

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

// The colours are the pictures' too, so they live with them.
using palette::kGrey;
using palette::kLightGrey;
using palette::kLightYellow;
using palette::kTableGreen;
using palette::kWhite;

// The design's face where the machine has it, otherwise a plain sans-serif of similar
// width. Sizes are design points turned into pixels at 96 dots per inch, so that text
// keeps its place in boxes measured in twips whatever the screen's own DPI setting says.
QFont DesignFont(double points, bool bold = false);

// The toolkit's own text (menu bar, menus, status bar, message boxes and their buttons) in
// the design's face, at the size and weight the desktop chose. Left alone it asks fontconfig
// for "Sans Serif", which with only the Liberation fonts installed answers Liberation Mono.
// The desktop's own family stays as the last fallback.
QFont ApplicationFont(QFont desktop);

// The focus frame of every control the keyboard reaches, 4 pixels deep along the inside
// of `r`: a white band with black on both sides, which reads on the table green, on a red
// chip, on the white corners of a chip and on a grey button alike. Drawn in the painter's
// device-independent pixels, so at the device pixel ratio on the backing store.
void PaintFocusFrame(QPainter& painter, const QRectF& r);

}  // namespace quintaro::style
