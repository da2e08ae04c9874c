// SPDX-License-Identifier: MIT
#include "screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <algorithm>

#include "controls.h"
#include "game_controller.h"

namespace quintaro {

namespace {

void SendNameChanged(QObject* object) {
  QAccessibleEvent event(object, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void DropForeignAccessible(QObject* object);

// Qt tells a reader that a control came into view only as "showing"; a reader that cached
// the control's states while it was hidden never learns that it is "visible" too, and its
// review leaves the control out. A control that comes into view is therefore offered as a
// new object, whose states the reader reads afresh.
void OfferAfresh(QWidget* widget) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget);
  if (!old) return;
  QAccessibleEvent gone(old, QAccessible::ObjectDestroyed);
  QAccessible::updateAccessibility(&gone);
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
  QAccessibleEvent created(widget, QAccessible::ObjectCreated);
  QAccessible::updateAccessibility(&created);
}

}  // namespace

Announcer::Announcer(QWidget* statusBar) : QWidget(statusBar) {
  setObjectName(QStringLiteral("announcer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(0, 0, 0, 0);
}

void Announcer::Announce(const QString& message) {
  if (message.isEmpty()) return;
  m_message = message;
  // The name first, so that a reader's cache holds it when the raise arrives; a reader
  // speaks a status bar's notification each time it is shown.
  SendNameChanged(this);
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

ScreenReaderFeed::ScreenReaderFeed(const Form1Controls& controls, GameController& controller,
                                   QObject* parent)
    : QObject(parent), m_c(controls), m_controller(controller), m_announcer(new Announcer(m_c.statusBar)) {
  // An accessible object made while a control was still being built, before it had its
  // name, is not the one it needs.
  auto* client = m_c.image1->parentWidget();
  DropForeignAccessible(client);
  DropForeignAccessible(m_c.total);
  for (int i = 0; i < 10; ++i) DropForeignAccessible(LineLabel(i));
  m_seen = Look();
  for (int i = 0; i < 10; ++i) LineLabel(i)->installEventFilter(this);
  for (QWidget* w : {static_cast<QWidget*>(m_c.image1), static_cast<QWidget*>(m_c.rolled1),
                     static_cast<QWidget*>(m_c.rolled2)})
    w->installEventFilter(this);
  for (int i = 0; i < 5; ++i) {
    m_c.rowMarkers[i]->installEventFilter(this);
    m_c.columnMarkers[i]->installEventFilter(this);
  }
  connect(&m_controller, &GameController::ControlsUpdated, this, &ScreenReaderFeed::AfterUpdate);
}

QString ScreenReaderFeed::lastAnnouncement() const { return m_announcer->message(); }

bool ScreenReaderFeed::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) OfferAfresh(static_cast<QWidget*>(watched));
  // A line label's name is its points while it is shown and nothing while it is hidden.
  if (event->type() == QEvent::Hide && qobject_cast<QLabel*>(watched)) SendNameChanged(watched);
  return false;
}

ScreenReaderFeed::Seen ScreenReaderFeed::Look() const {
  Seen s;
  s.die1 = m_c.rolled1->isVisibleTo(m_c.rolled1->parentWidget());
  s.die2 = m_c.rolled2->isVisibleTo(m_c.rolled2->parentWidget());
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c <= 5; ++c) s.board[(r - 1) * 5 + c - 1] = m_controller.state().board.At(r, c);
  for (int i = 0; i < 10; ++i) s.lines[i] = LineLabel(i)->isVisibleTo(LineLabel(i)->parentWidget());
  if (!m_controller.isRevealing()) s.waiting = m_controller.state().roll;
  s.total = m_c.total->text();
  s.status = m_c.statusPanel->text();
  return s;
}

void ScreenReaderFeed::AfterUpdate() {
  const Seen now = Look();
  // While a roll waits to be placed every spot says it, so that moving onto a spot tells
  // the player what they are placing.
  const QString description = now.waiting ? QStringLiteral("Roll: %1").arg(now.waiting) : QString();
  for (const auto& row : m_c.spots)
    for (PictureControl* spot : row)
      if (spot->accessibleDescription() != description) spot->setAccessibleDescription(description);

  QStringList said;
  // Qt 6.4 sends a name change without the new name, which a reader cannot speak, so the
  // placed chip is said here.
  for (int i = 0; i < 25; ++i)
    if (now.board[i] != 0 && m_seen.board[i] == 0) said << m_c.spots[i / 5][i % 5]->accessibleName();
  if (now.die1 && !m_seen.die1) said << m_c.rolled1->accessibleName();
  if (now.die2 && !m_seen.die2) said << m_c.rolled2->accessibleName();
  for (int i = 0; i < 10; ++i)
    if (now.lines[i] && !m_seen.lines[i])
      said << QAccessible::queryAccessibleInterface(LineLabel(i))->text(QAccessible::Name);
  if (now.waiting && !m_seen.waiting) said << description;
  // The total when it changes, and always when the board has just been filled: the round's
  // score is said at its end even when the last lines scored nothing.
  const auto full = [](const Seen& seen) {
    return std::all_of(seen.board.begin(), seen.board.end(), [](int v) { return v != 0; });
  };
  if (now.total != m_seen.total || (full(now) && !full(m_seen)))
    said << QStringLiteral("Total ") + now.total;
  if (now.status != m_seen.status) said << now.status;
  m_seen = now;
  m_announcer->Announce(said.join(QStringLiteral(". ")));
}

namespace {

class AnnouncerAccessible : public QAccessibleWidget {
 public:
  explicit AnnouncerAccessible(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<Announcer*>(widget())->message() : QString();
  }
};

// The total and the line points, read with what they are ("Total 70", "Row 1 points 10");
// a hidden line label says nothing, whatever caption it keeps.
class ScoreLabelAccessible : public QAccessibleWidget {
 public:
  ScoreLabelAccessible(QLabel* label, QString caption)
      : QAccessibleWidget(label, QAccessible::StaticText), m_caption(std::move(caption)) {}
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !widget()->isVisible()) return QString();
    return m_caption + QLatin1Char(' ') + static_cast<QLabel*>(widget())->text();
  }

 private:
  QString m_caption;
};

// The board's background. The lines are drawn decoration: the markers and the points
// already say that a line is complete, so the lines are left out of the tree.
class ClientAccessible : public QAccessibleWidget {
 public:
  explicit ClientAccessible(QWidget* client) : QAccessibleWidget(client, QAccessible::Client) {}
  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Children() const {
    QList<QWidget*> out;
    for (QObject* o : widget()->children())
      if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !qobject_cast<LineControl*>(w))
        out << w;
    return out;
  }
};

void DropForeignAccessible(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (iface && !dynamic_cast<ScoreLabelAccessible*>(iface) && !dynamic_cast<ClientAccessible*>(iface))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace

QAccessibleInterface* ScreenReaderAccessibilityFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("quintaro::Announcer"))
    return new AnnouncerAccessible(static_cast<Announcer*>(object));
  if (className == QLatin1String("QLabel")) {
    static const QRegularExpression line(QStringLiteral("^lbl_(row|col)([1-5])$"));
    const QString name = object->objectName();
    if (name == QLatin1String("lblTotal"))
      return new ScoreLabelAccessible(static_cast<QLabel*>(object), QStringLiteral("Total"));
    if (const auto m = line.match(name); m.hasMatch())
      return new ScoreLabelAccessible(
          static_cast<QLabel*>(object),
          (m.captured(1) == QLatin1String("row") ? QStringLiteral("Row ") : QStringLiteral("Column ")) +
              m.captured(2) + QStringLiteral(" points"));
  }
  if (className == QLatin1String("QWidget") && object->objectName() == QLatin1String("client"))
    return new ClientAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace quintaro
