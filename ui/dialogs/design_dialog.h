// SPDX-License-Identifier: MIT
// What the three secondary windows share: a fixed frame measured in twips, the table green,
// and the keyboard rules of their design (a default and a cancel button, or none).
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QLabel;

namespace quintaro::dialogs {

class DesignDialog : public QDialog {
  Q_OBJECT

 public:
  // Builds an empty window whose client area is `clientTwips`, modal over `parent`, placed
  // in the middle of the parent's screen and deleted when it closes.
  DesignDialog(QWidget* parent, const QString& name, const QString& caption, QSizeF clientTwips);

  // The button that Escape presses. Without one, Escape does nothing: the windows whose
  // design has no cancel button must not be dismissed (or worse, reset) by a stray key.
  void SetCancelButton(QPushButton* button) { m_cancelButton = button; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CentreOnScreen();
  void DescribeForReaders();

  QPointer<QPushButton> m_cancelButton;
};

struct LabelDesign {
  const char* name;
  QRectF twips;
  QColor colour;
  QFont font;
  bool wordWrap = true;
  // The window's title line, for a reader: a heading rather than a paragraph.
  bool heading = false;
};

// A transparent, top-left aligned plain-text label at its design place. A reader hears its
// text, with every other text of its window, as the window opens.
QLabel* AddLabel(QWidget* parent, const LabelDesign& design, const QString& text);

// A push button that is neither default nor auto-default: only the design decides which
// button Enter presses.
QPushButton* AddButton(QWidget* parent, const char* name, QRectF twips, const QString& caption);

// The game's focus frame on a window's push buttons, in place of the toolkit's thin outline:
// drawn around the focused button once a key is pressed in the window, and from the moment
// it opens when the player's last input before it was a key; a mouse press in the window
// takes it away. The design windows use it by themselves; the game's questions call it.
void UseFocusFrame(QWidget* window);

// Follows, for the whole program, whether the player last used a key or the mouse, which
// UseFocusFrame needs; the game window calls it once.
void WatchInputDevice();

}  // namespace quintaro::dialogs
