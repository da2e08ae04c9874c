// SPDX-License-Identifier: MIT
// Where the game window opens: its frame centred on the screen, and never with its title bar
// or menu bar off the screen.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quintaro {

// The top-left corner of a frame of `frameSize` centred on `available`. Along an axis where
// the frame does not fit, its top-left stays on `available`: the title bar and the menu bar
// stay reachable and the rest runs off the far edge, since the window keeps its size.
QPoint CentredFrameTopLeft(const QRect& available, const QSize& frameSize);

// The frame, in the window's own coordinates, that the window manager will draw around
// `window` once it is shown, asked of the window manager before the window is first mapped
// (X11's _NET_REQUEST_FRAME_EXTENTS). Empty where there is no frame or nobody to ask: no
// window manager, one that does not answer, or a platform where the program does not place
// its windows itself (Wayland, offscreen). Creates the native window if needed.
QMargins ExpectedFrameMargins(QWidget& window);

}  // namespace quintaro
