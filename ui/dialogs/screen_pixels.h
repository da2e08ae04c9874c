// SPDX-License-Identifier: MIT
// Where the game's controls are, in the screen's own pixels, for assistive tools. Qt's
// AT-SPI bridge passes on the toolkit's device-independent pixels, which are the screen's
// only at a scale of 1: at QT_SCALE_FACTOR=2 a reader would look for the window at half
// its place and size. The game's own accessible objects report these instead.
#pragma once

#include <QAccessibleWidget>
#include <QPoint>
#include <QRect>

class QWidget;

namespace quintaro::dialogs {

// The widget's rectangle on the screen in screen pixels; empty while it is hidden.
QRect ScreenPixels(const QWidget* widget);

// A point given in screen pixels, in the toolkit's global coordinates of the widget's screen.
QPoint FromScreenPixels(const QWidget* widget, QPoint point);

// The child of `parent` under a point given in screen pixels, the topmost where they overlap.
QAccessibleInterface* ChildAtScreenPixels(const QAccessibleInterface* parent, QPoint point);

// A window of the game, or its status bar, as assistive tools see it: where it is in screen
// pixels, and which control lies under a point given in them.
class ContainerAccessible : public QAccessibleWidget {
 public:
  ContainerAccessible(QWidget* window, QAccessible::Role role) : QAccessibleWidget(window, role) {}
  QRect rect() const override { return ScreenPixels(widget()); }
  QAccessibleInterface* childAt(int x, int y) const override { return ChildAtScreenPixels(this, {x, y}); }
};

}  // namespace quintaro::dialogs
