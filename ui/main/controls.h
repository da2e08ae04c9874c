// SPDX-License-Identifier: MIT
// The two kinds of control the game window needs beyond Qt's labels: a picture that may
// be clicked, and a straight line with a width.
#pragma once

#include <QWidget>

#include "assets/pictures.h"

namespace quintaro {

// Shows one picture of the catalogue stretched to the control, drawn for the screen's
// device pixel ratio. A clickable one reports a press and release inside it as a click,
// takes the keyboard focus from Tab (never from the mouse), is pressed by Space or Enter
// exactly as by a click, and offers the accessible press action.
class PictureControl : public QWidget {
  Q_OBJECT

 public:
  PictureControl(pictures::Picture picture, bool clickable, QWidget* parent);

  pictures::Picture picture() const { return m_picture; }
  void setPicture(pictures::Picture picture);
  bool isClickable() const { return m_clickable; }

  // What a click does, also for the keyboard and assistive technology.
  void click();

  // The focus frame is drawn only while the player uses the keyboard; the mouse takes it
  // away again. One setting for the whole program, as the desktop's own rule is.
  static bool focusFrameShown();
  static void setFocusFrameShown(bool shown);

 Q_SIGNALS:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  pictures::Picture m_picture;
  bool m_clickable;
  bool m_pressed = false;
};

// A solid line between two points of its parent, in pixels, with flat ends. The widget
// covers just the line's band, so it hides nothing beyond what it draws.
class LineControl : public QWidget {
  Q_OBJECT

 public:
  LineControl(QColor color, int widthPixels, QWidget* parent);

  void setEnds(QPoint from, QPoint to);
  QPoint from() const { return m_from; }
  QPoint to() const { return m_to; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
  int m_width;
  QPoint m_from;
  QPoint m_to;
};

// Lets screen readers press clickable pictures; installed once by the program.
void InstallControlAccessibility();

}  // namespace quintaro
