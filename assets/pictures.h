// SPDX-License-Identifier: MIT
// The picture catalogue. Every picture is drawn by the program, as vectors, so it is sharp
// at any size and any device pixel ratio; nothing is read from disk.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSize>

class QPainter;

namespace quintaro::pictures {

enum class Kind {
  DieFace,     // ImageList1: index d (1 to 6) shows the face d; 100 x 100
  Spot,        // ImageList2: 1 the empty spot, 2 to 12 the chip of that value, 13 the blank chip; 50 x 50
  Roll,        // the roll picture, "Roll" and a small die; 197 x 75
  NewGame,     // the new-game picture; 197 x 75
  RightArrow,  // the row marker; 32 x 32
  DownArrow,   // the column marker; 32 x 32
  DieIcon,     // the window and program icon; 16 x 16
};

struct Picture {
  Kind kind = Kind::Spot;
  int index = 1;
  bool operator==(const Picture&) const = default;
};

constexpr Picture ImageList1(int face) { return {Kind::DieFace, face}; }
constexpr Picture ImageList2(int index) { return {Kind::Spot, index}; }

// The size the picture is designed at, in device-independent pixels.
QSize NaturalSize(Picture picture);

// Draws the picture stretched to fill `target`.
void Paint(QPainter& painter, const QRectF& target, Picture picture);

// The picture at `logicalSize`, rendered for `devicePixelRatio` and tagged with it.
// Cached, so repainting a control costs a blit.
QPixmap Render(Picture picture, QSize logicalSize, qreal devicePixelRatio);

// The die icon at the usual icon sizes.
QIcon AppIcon();

}  // namespace quintaro::pictures
