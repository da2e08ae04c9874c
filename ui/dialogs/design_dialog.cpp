// SPDX-License-Identifier: MIT
#include "design_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionButton>
#include <algorithm>

#include "screen_pixels.h"
#include "ui/style.h"

namespace quintaro::dialogs {

namespace {

// Set on a window that uses the focus frame: whether the frame shows in it now.
constexpr char kFrameShown[] = "quintaroFocusFrameShown";

// Lets the base style draw a push button as if it had no focus, then paints the game's frame on
// top. The frame needs both the button's own focus state and the flag on its window, so a mouse
// press can hide it without moving the focus.
class FocusFrameStyle : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // The cast gives null for an option of another kind. Such calls, and calls without a widget to
    // ask for its window, go to the base style unchanged.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button || !widget) {
      QProxyStyle::drawControl(element, option, painter, widget);
      return;
    }
    QStyleOptionButton plain(*button);
    // Cleared on a copy, so the base style draws no outline while the original option still tells
    // whether the button has the focus.
    plain.state &= ~(State_HasFocus | State_KeyboardFocusChange);
    QProxyStyle::drawControl(element, &plain, painter, widget);
    if ((button->state & State_HasFocus) && widget->window()->property(kFrameShown).toBool())
      style::PaintFocusFrame(*painter, QRectF(button->rect));
  }
};

// One style serves every button, because setStyle() does not take ownership. The application owns
// it, and the QPointer turns null when it is destroyed, so no stale pointer is handed out.
FocusFrameStyle* FrameStyle() {
  static QPointer<FocusFrameStyle> style;
  if (!style) {
    style = new FocusFrameStyle;
    style->setParent(qApp);
  }
  return style;
}

bool IsModifier(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

// A window without the property never asked for the frame and is left alone. An unchanged value
// costs no repaint, and otherwise only the widget holding the focus is redrawn.
void ShowFrameIn(QWidget* window, bool shown) {
  const QVariant now = window->property(kFrameShown);
  if (!now.isValid() || now.toBool() == shown) return;
  window->setProperty(kFrameShown, shown);
  if (QWidget* focused = window->focusWidget()) focused->update();
}

// An application-wide event filter that observes input before its receiver does. The flag outlives
// any one window, which is how a dialog can learn what kind of input came before it opened.
class InputDevice : public QObject {
 public:
  bool lastWasKey = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // A key that triggers a shortcut may never arrive as a KeyPress, but its ShortcutOverride
    // comes first. Listening to both also counts a menu shortcut that opens a dialog.
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // A held key or a modifier pressed alone is not a new use of the keyboard, so neither brings
      // back a frame that the mouse took away.
      if (!key->isAutoRepeat() && !IsModifier(key->key())) {
        lastWasKey = true;
        // The watched object can also be a window handle, not a widget. The flag is then set all
        // the same, and the frame follows when the event reaches a widget.
        if (auto* widget = qobject_cast<QWidget*>(watched)) ShowFrameIn(widget->window(), true);
      }
    } else if (type == QEvent::MouseButtonPress) {
      lastWasKey = false;
      if (auto* widget = qobject_cast<QWidget*>(watched)) ShowFrameIn(widget->window(), false);
    }
    return QObject::eventFilter(watched, event);
  }
};

QPointer<InputDevice> g_inputDevice;

// Set on a label that is its window's title line.
constexpr char kHeading[] = "quintaroHeading";

// A design window's text as a reader finds it in review: a heading or a paragraph. Not a
// plain label: a reader says a window's labels as it opens only when they are three words
// or more, which would leave out "Game Play", "Quintaro" and "Version 1.0"; the window's
// description says them all instead (DescribeForReaders).
class WindowTextAccessible : public QAccessibleWidget {
 public:
  explicit WindowTextAccessible(QLabel* label)
      : QAccessibleWidget(label, label->property(kHeading).toBool() ? QAccessible::Heading
                                                                     : QAccessible::Paragraph) {}
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    const QString name = widget()->accessibleName();
    return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
  }
  QRect rect() const override { return ScreenPixels(widget()); }
};

QAccessibleInterface* WindowTextFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("quintaro::dialogs::DesignDialog"))
    return new ContainerAccessible(static_cast<QWidget*>(object), QAccessible::Dialog);
  if (className == QLatin1String("QLabel") && qobject_cast<DesignDialog*>(object->parent()))
    return new WindowTextAccessible(static_cast<QLabel*>(object));
  return nullptr;
}

}  // namespace

// Needs the application object to exist. Further calls return at once, so a single filter is
// installed.
void WatchInputDevice() {
  if (g_inputDevice) return;
  g_inputDevice = new InputDevice;
  g_inputDevice->setParent(qApp);
  qApp->installEventFilter(g_inputDevice);
}

// Setting the property is what enrols the window for ShowFrameIn. Only buttons that exist at this
// moment get the style, so call it after they are added. If nothing watches the input, the frame
// starts hidden.
void UseFocusFrame(QWidget* window) {
  window->setProperty(kFrameShown, g_inputDevice && g_inputDevice->lastWasKey);
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->style() != FrameStyle()) button->setStyle(FrameStyle());
}

DesignDialog::DesignDialog(QWidget* parent, const QString& name, const QString& caption,
                           QSizeF clientTwips)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  static const bool textsInstalled = (QAccessible::installFactory(WindowTextFactory), true);
  Q_UNUSED(textsInstalled);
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

// Example: a 400 x 300 client area in a frame of 1 left, 20 top, 1 right and 5 bottom is 402 x 325
// outside. On an area of 1280 x 1024 at 0,0 it goes to 439,349. Without a visible parent window
// the margins stay zero.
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
    // QRect's right() and bottom() are one less than the true edge in both rectangles, so the
    // difference is still the exact margin.
    frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
  }
  const QSize outerSize = size().grownBy(frame);
  const QRect area = screen->availableGeometry();
  // A top-level move() places the outer frame.
  move(area.left() + (area.width() - outerSize.width()) / 2,
       area.top() + (area.height() - outerSize.height()) / 2);
}

void DesignDialog::showEvent(QShowEvent* event) {
  UseFocusFrame(this);
  DescribeForReaders();
  QDialog::showEvent(event);
}

// Every text of the window, top to bottom and left to right, one sentence each: a reader
// says a window's description with its title as it opens. The buttons are said as the
// focus reaches them.
void DesignDialog::DescribeForReaders() {
  QList<QLabel*> labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  std::stable_sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  QStringList sentences;
  for (const QLabel* label : labels) {
    if (label->isHidden()) continue;
    const QString text = label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
    for (const QString& line : text.split(u'\n')) {
      QString sentence = line.simplified();
      if (sentence.isEmpty()) continue;
      if (!QStringLiteral(".:!?").contains(sentence.back())) sentence += u'.';
      sentences << sentence;
    }
  }
  setAccessibleDescription(sentences.join(u' '));
}

// Escape ends here even without a cancel button, since QDialog's own handler would reject the
// dialog.
void DesignDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    if (m_cancelButton && m_cancelButton->isEnabled() && m_cancelButton->isVisible())
      m_cancelButton->click();
    event->accept();
    return;
  }
  // Enter on the keypad carries KeypadModifier, which is masked out; with Ctrl, Shift or Alt held,
  // either key goes on to QDialog.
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
  // Before anything a reader is told of, which makes the label's accessible object.
  if (design.heading) label->setProperty(kHeading, true);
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
  // A push button inside a QDialog starts as auto-default and would become the default one on
  // taking the focus.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace quintaro::dialogs
