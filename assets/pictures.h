// SPDX-License-Identifier: MIT
// The picture catalogue. Every picture is drawn by the program, as vectors, so it is sharp
// at any size and any device pixel ratio; nothing is read from disk.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <array>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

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

// Draws the picture stretched to fill `target`. An index outside its list draws nothing.
void Paint(QPainter& painter, const QRectF& target, Picture picture);

// The picture at `logicalSize`, rendered for `devicePixelRatio` and tagged with it.
// Cached, so repainting a control costs a blit. The pixmap has logicalSize x ratio whole
// device pixels, so fractional ratios such as 1.25 draw crisply rather than scaled. An index
// outside its list gives a transparent pixmap of that size (a control keeps its place and
// shows the window through it); an empty size or a ratio that is not positive gives a null
// pixmap.
QPixmap Render(Picture picture, QSize logicalSize, qreal devicePixelRatio);

// The sides, in device pixels, at which the die icon is offered to the window system. The
// build renders each of them, so setting the icon before the window is first shown draws
// nothing. Larger sizes are the desktop's to take from the installed theme icons.
inline constexpr std::array<int, 6> kAppIconSides{16, 24, 32, 48, 64, 128};

// The die icon at the sides above; any other size is drawn when asked for.
QIcon AppIcon();

// The pictures the game window shows before the first move: the empty spot, the roll and
// the new-game pictures. The build renders them for 1x and 2x screens with this same
// drawing code and Render hands those out, so the first paint needs no lettering.
std::array<Picture, 3> FirstViewPictures();

// The resource file name of a picture rendered at build time at a device size. What the
// start-up needs, the icon at every side and the first view at 1x, is the raw premultiplied
// pixels (QImage::Format_ARGB32_Premultiplied, little-endian, rows without padding,
// ".argb32"), stored uncompressed and read in place: no image is decoded before the first
// paint. The first view at 2x is PNG.
QString PrerenderedName(Picture picture, QSize deviceSize);

// The raw pixels of a ".argb32" picture as an image that views them, or a null image where
// the data does not fit the size (or the machine is not little-endian, where the picture is
// then drawn instead); and the other way, an image's pixels in that layout.
QImage RawPicture(const QByteArray& pixels, QSize deviceSize);
QByteArray RawPixels(const QImage& image);

// The family of the script face built into the program for the lettering of the roll and
// new-game pictures and the chips' digits; loaded on first use. Empty if the built-in font could not be loaded,
// in which case the lettering falls back to the system's own script or italic face.
QString ScriptFontFamily();

}  // namespace quintaro::pictures
