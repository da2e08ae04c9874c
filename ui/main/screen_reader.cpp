// SPDX-License-Identifier: MIT
#include "screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <utility>

#include "engine/scoring.h"

#include "controls.h"
#include "game_controller.h"
#include "ui/dialogs/screen_pixels.h"

namespace quintaro::bus {

// An object as the accessibility bus names it in an event: the sender's bus name and the
// object's path.
struct ObjectReference {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference) {
  argument.beginStructure();
  argument << reference.service << reference.path;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

}  // namespace quintaro::bus

Q_DECLARE_METATYPE(quintaro::bus::ObjectReference)

namespace quintaro {

namespace {

void SendNameChanged(QObject* object) {
  QAccessibleEvent event(object, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

void DropForeignAccessible(QObject* object);

// Qt tells a reader that a control came into view or went out of it only as "showing";
// a reader keeps the states it read while the control was hidden, so it never learns that
// the control is "visible" too, and its review leaves the control out. Qt 6.4's bridge has
// no event for "visible" (Qt 6.8's is kept to the same: a second "visible" event does no
// harm, and the screen-reader tests pass on both), so the same event that it sends for
// "showing" is sent for "visible" here, from the bridge's own connection to the accessibility bus and for the
// same object: the control keeps its accessible object and its path for its whole life.
void SendVisibleChanged(QWidget* widget, bool visible) {
  if (!QAccessible::isActive()) return;
  // The connection the bridge opened, under the name it gives it.
  const QDBusConnection bus(QStringLiteral("a11y"));
  if (!bus.isConnected()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  if (!iface) return;
  static const QMetaType registered = qDBusRegisterMetaType<bus::ObjectReference>();
  Q_UNUSED(registered);
  const QString path = QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(iface));
  const bus::ObjectReference source{bus.baseService(), QDBusObjectPath(path)};
  const bus::ObjectReference application{bus.baseService(),
                                         QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
  QDBusMessage event = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                  QStringLiteral("StateChanged"));
  event << QStringLiteral("visible") << int(visible ? 1 : 0) << 0
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(source))) << QVariant::fromValue(application);
  bus.send(event);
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
    : QObject(parent), m_c(controls), m_announcer(new Announcer(m_c.statusBar)) {
  // An accessible object made while a control was still being built, before it had its
  // name, is not the one it needs.
  auto* client = m_c.image1->parentWidget();
  DropForeignAccessible(client);
  DropForeignAccessible(m_c.total);
  for (int i = 1; i <= 5; ++i) {
    DropForeignAccessible(LineLabel(true, i));
    DropForeignAccessible(LineLabel(false, i));
    LineLabel(true, i)->installEventFilter(this);
    LineLabel(false, i)->installEventFilter(this);
  }
  for (QWidget* w : {static_cast<QWidget*>(m_c.image1), static_cast<QWidget*>(m_c.rolled1),
                     static_cast<QWidget*>(m_c.rolled2)})
    w->installEventFilter(this);
  for (int i = 0; i < 5; ++i) {
    m_c.rowMarkers[i]->installEventFilter(this);
    m_c.columnMarkers[i]->installEventFilter(this);
  }
  int spotsLeft = 0;
  for (int r = 1; r <= kBoardSize; ++r)
    for (int c = 1; c <= kBoardSize; ++c) spotsLeft += controller.state().board.At(r, c) == 0;
  ShowProgress(ScoreBoard(controller.state().board).total, spotsLeft);
  connect(&controller, &GameController::NewGameStarted, this, &ScreenReaderFeed::OnNewGame);
  connect(&controller, &GameController::DieShown, this,
          [this](int which, int face) { m_dice[which == 1 ? 0 : 1] = face; });
  connect(&controller, &GameController::RollReady, this, &ScreenReaderFeed::OnRollReady);
  connect(&controller, &GameController::RollPlaced, this, &ScreenReaderFeed::OnRollPlaced);
  connect(&controller, &GameController::RoundEnded, this, &ScreenReaderFeed::OnRoundEnded);
}

QString ScreenReaderFeed::lastAnnouncement() const { return m_announcer->message(); }

bool ScreenReaderFeed::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
    SendVisibleChanged(static_cast<QWidget*>(watched), event->type() == QEvent::Show);
  // A line label's name is its points while it is shown and nothing while it is hidden.
  if (event->type() == QEvent::Hide && qobject_cast<QLabel*>(watched)) SendNameChanged(watched);
  return false;
}

void ScreenReaderFeed::Say(const QString& text) { m_announcer->Announce(text); }

void ScreenReaderFeed::ShowProgress(int total, int spotsLeft) {
  // The label shows the number; a reader that goes to it hears where the game stands.
  m_c.total->setAccessibleName(QStringLiteral("Total %1, %2 %3 empty")
                                   .arg(total)
                                   .arg(spotsLeft)
                                   .arg(spotsLeft == 1 ? QStringLiteral("spot") : QStringLiteral("spots")));
}

void ScreenReaderFeed::OnNewGame() {
  m_lastPlacement.clear();
  ShowProgress(0, kBoardSize * kBoardSize);
  Say(QStringLiteral("New game"));
}

void ScreenReaderFeed::OnRollReady(int roll) {
  // Both dice at once, with the roll first: it is what the player places. The dice keep
  // their names for review.
  Say(QStringLiteral("Roll %1: %2 and %3").arg(roll).arg(m_dice[0]).arg(m_dice[1]));
}

void ScreenReaderFeed::OnRollPlaced(const PlacedRoll& placed) {
  // The spot was just named by the focus or the review that pressed it; its line results
  // come with the values a sighted player sees in the line.
  QStringList said{QStringLiteral("Placed %1").arg(placed.value)};
  bool scored = false;
  for (const CompletedLine& line : placed.lines) {
    QStringList values;
    for (std::int16_t v : line.values) values << QString::number(v);
    const QString text = QStringLiteral("%1 %2: %3, %4 points")
                             .arg(line.isRow ? QStringLiteral("Row") : QStringLiteral("Column"))
                             .arg(line.number)
                             .arg(values.join(QLatin1Char(' ')))
                             .arg(line.points);
    LineLabel(line.isRow, line.number)->setAccessibleName(text);
    said << text;
    scored = scored || line.points != 0;
  }
  ShowProgress(placed.total, placed.spotsLeft);
  if (placed.spotsLeft == 0) {
    // The round's end says the total.
    m_lastPlacement = said.join(QStringLiteral(". "));
    return;
  }
  if (scored) said << QStringLiteral("Total %1").arg(placed.total);
  Say(said.join(QStringLiteral(". ")));
}

void ScreenReaderFeed::OnRoundEnded(int total, int) {
  QStringList said;
  if (!m_lastPlacement.isEmpty()) said << std::exchange(m_lastPlacement, QString());
  said << QStringLiteral("Game Over! Total %1").arg(total);
  Say(said.join(QStringLiteral(". ")));
}

namespace {

class AnnouncerAccessible : public QAccessibleWidget {
 public:
  explicit AnnouncerAccessible(Announcer* announcer) : QAccessibleWidget(announcer, QAccessible::Notification) {}
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? static_cast<Announcer*>(widget())->message() : QString();
  }
  QRect rect() const override { return dialogs::ScreenPixels(widget()); }
};

// The game window's labels. The total and the line points read with what they are: the
// name the feed gives them ("Total 70, 12 spots empty", "Row 1: 3 3 5 8 9, 5 points"), else
// the caption and the number; a hidden line label says nothing, whatever caption it keeps.
// Their descriptions ("Total", "Row 1 points") are the design's. The roll label and the
// status text read as they show.
class ScoreLabelAccessible : public QAccessibleWidget {
 public:
  ScoreLabelAccessible(QLabel* label, QString caption)
      : QAccessibleWidget(label, QAccessible::StaticText), m_caption(std::move(caption)) {}
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    if (!widget()->isVisible()) return QString();
    if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
    const QString shown = static_cast<QLabel*>(widget())->text();
    return m_caption.isEmpty() ? shown : m_caption + QLatin1Char(' ') + shown;
  }
  QRect rect() const override { return dialogs::ScreenPixels(widget()); }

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
  QRect rect() const override { return dialogs::ScreenPixels(widget()); }
  QAccessibleInterface* childAt(int x, int y) const override {
    return dialogs::ChildAtScreenPixels(this, {x, y});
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
    if (name == QLatin1String("lblRolled") || name == QLatin1String("StatusBar1Panel1"))
      return new ScoreLabelAccessible(static_cast<QLabel*>(object), QString());
    if (const auto m = line.match(name); m.hasMatch())
      return new ScoreLabelAccessible(
          static_cast<QLabel*>(object),
          (m.captured(1) == QLatin1String("row") ? QStringLiteral("Row ") : QStringLiteral("Column ")) +
              m.captured(2) + QStringLiteral(" points"));
  }
  if (className == QLatin1String("QWidget") && object->objectName() == QLatin1String("client"))
    return new ClientAccessible(static_cast<QWidget*>(object));
  // The game window itself: the toolkit's own object for a main window gives its place in
  // the toolkit's pixels.
  if (className == QLatin1String("quintaro::Form1"))
    return new dialogs::ContainerAccessible(static_cast<QWidget*>(object), QAccessible::Window);
  if (className == QLatin1String("QStatusBar") && qobject_cast<QMainWindow*>(object->parent()))
    return new dialogs::ContainerAccessible(static_cast<QWidget*>(object), QAccessible::StatusBar);
  return nullptr;
}

}  // namespace quintaro
