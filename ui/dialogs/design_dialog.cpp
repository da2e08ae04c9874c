// SPDX-License-Identifier: MIT
#include "design_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include "ui/style.h"

namespace quintaro::dialogs {

DesignDialog::DesignDialog(QWidget* parent, const QString& name, const QString& caption,
                           QSizeF clientTwips)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(name);
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  // Application-wide, so that the game takes no input even when the window was opened
  // without a parent.
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(style::TwipsToPixels(clientTwips));

  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, style::kTableGreen);
  setPalette(palette);
  setAutoFillBackground(true);

  CentreOnScreen();
}

void DesignDialog::CentreOnScreen() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame of a window that was never shown is unknown; the game window's frame, drawn
  // by the same window manager, is the best guess for it.
  QMargins frame;
  if (const QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
      top && top->isVisible()) {
    const QRect outer = top->frameGeometry();
    const QRect inner = top->geometry();
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  const QSize outerSize = size().grownBy(frame);
  const QRect area = screen->availableGeometry();
  // A top-level move() places the outer frame.
  move(area.left() + (area.width() - outerSize.width()) / 2,
       area.top() + (area.height() - outerSize.height()) / 2);
}

void DesignDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    if (m_cancelButton && m_cancelButton->isEnabled() && m_cancelButton->isVisible())
      m_cancelButton->click();
    event->accept();
    return;
  }
  const bool plainEnter =
      (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
      (event->key() == Qt::Key_Enter &&
       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
  if (plainEnter) {
    // No button is auto-default, so a focused one leaves Enter to the window; the design's
    // windows press the focused button, as dialogs of the desktop do.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (focused && focused->window() == this && focused->isEnabled()) {
      focused->click();
      event->accept();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

QLabel* AddLabel(QWidget* parent, const LabelDesign& design, const QString& text) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(design.name));
  label->setGeometry(style::TwipRect(design.twips.left(), design.twips.top(), design.twips.width(),
                                     design.twips.height()));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(design.wordWrap);
  label->setFont(design.font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, design.colour);
  label->setPalette(palette);
  label->setAutoFillBackground(false);
  label->setText(text);
  return label;
}

QPushButton* AddButton(QWidget* parent, const char* name, QRectF twips, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(style::TwipRect(twips.left(), twips.top(), twips.width(), twips.height()));
  button->setFont(style::DesignFont(8.25));
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace quintaro::dialogs
