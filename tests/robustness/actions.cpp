// SPDX-License-Identifier: MIT
#include "actions.h"

#include <QRegularExpression>
#include <QStringList>

namespace quintaro::robustness {

// Turns actions into tokens and back, and into text for people. Encode and Decode share the
// predicates that say which kinds carry dice, one number or two, so both follow the same grammar.
// Decode also checks indexes against the name tables, which Describe and KindName then read
// without checks of their own. The index order used here for click targets has to match the order
// in which the player looks up its controls.
QString ClickTargetName(int index) {
  // Row and column are counted from 1: index 13 gives 13 / 5 + 1 = 3 and 13 % 5 + 1 = 4, so
  // img3_4.
  if (index < 25) return QStringLiteral("img%1_%2").arg(index / 5 + 1).arg(index % 5 + 1);
  static const char* const kSingles[] = {"Image1",     "imgNewGame", "imgRolled1",
                                         "imgRolled2", "lblRolled",  "lblTotal"};
  if (index < 31) return QLatin1String(kSingles[index - 25]);
  static const char* const kFives[] = {"lbl_row", "lbl_col", "img_row", "img_col", "lin_row", "lin_col"};
  // Six groups of five fill indexes 31 to 60: 47 gives group 16 / 5 = 3 and member 16 % 5 + 1 = 2,
  // so img_col2.
  if (index < 61) return QLatin1String(kFives[(index - 31) / 5]) + QString::number((index - 31) % 5 + 1);
  return index == 61 ? QStringLiteral("Line1") : QStringLiteral("StatusBar1");
}

// Whether such an input rolls depends on the game's state, so the dice travel with it even when
// they go unused.
bool CarriesDice(Kind kind) {
  return kind == Kind::Click || kind == Kind::ClickPoint || kind == Kind::Menu || kind == Kind::Key;
}

bool IsModalAction(Kind kind) {
  return kind == Kind::ModalButton || kind == Kind::ModalClose || kind == Kind::ModalKey;
}

namespace {

bool HasTwoNumbers(Kind kind) {
  return kind == Kind::ClickPoint || kind == Kind::Resize || kind == Kind::WmResize;
}

bool HasOneNumber(Kind kind) {
  return kind == Kind::Click || kind == Kind::Menu || kind == Kind::Key || kind == Kind::ModalButton ||
         kind == Kind::ModalKey;
}

// A kind left out of this list would still be encoded, but Decode would reject its token.
bool IsKind(QChar c) {
  for (Kind k : {Kind::Click, Kind::ClickPoint, Kind::Menu, Kind::Key, Kind::Resize, Kind::WmResize,
                 Kind::Minimise, Kind::Maximise, Kind::Restore, Kind::Idle, Kind::CloseWindow,
                 Kind::ModalButton, Kind::ModalClose, Kind::ModalKey})
    if (c == QLatin1Char(static_cast<char>(k))) return true;
  return false;
}

// Indexed by MenuEntry, as the next table is by ShortcutKey; reorder an enum and its table
// together.
const char* const kMenuNames[] = {"New Game", "Roll Dice",   "High Scores",
                                  "Exit",     "How To Play", "About Quintaro"};
const char* const kKeyNames[] = {"Ctrl+N", "Ctrl+R", "Ctrl+Q", "F1"};

}  // namespace

// A ClickPoint at 500, 250 with dice 2 and 6 becomes "p500x250/26". The dice have no separator, so
// each must stay a single digit.
QString Encode(const Action& action) {
  QString text(QLatin1Char(static_cast<char>(action.kind)));
  if (HasTwoNumbers(action.kind))
    text += QStringLiteral("%1x%2").arg(action.a).arg(action.b);
  else if (HasOneNumber(action.kind))
    text += QString::number(action.a);
  if (CarriesDice(action.kind)) text += QStringLiteral("/%1%2").arg(action.die1).arg(action.die2);
  return text;
}

QString Encode(const std::vector<Action>& actions) {
  QStringList tokens;
  for (const Action& action : actions) tokens << Encode(action);
  return tokens.join(QLatin1Char(' '));
}

// One bad token rejects the whole text. Empty text is valid and gives an empty list, the
// counterpart of encoding no actions.
std::optional<std::vector<Action>> Decode(const QString& text) {
  static const QRegularExpression token(QStringLiteral("^(.)(\\d+)?(?:x(\\d+))?(?:/([1-6])([1-6]))?$"));
  std::vector<Action> actions;
  for (const QString& word : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = token.match(word);
    if (!m.hasMatch() || !IsKind(m.captured(1).at(0))) return std::nullopt;
    Action action;
    action.kind = static_cast<Kind>(m.captured(1).at(0).toLatin1());
    const bool hasA = !m.captured(2).isEmpty(), hasB = !m.captured(3).isEmpty();
    const bool hasDice = !m.captured(4).isEmpty();
    // The pattern leaves the parts optional, so the kind decides here which must be present: "c12"
    // fails for want of dice, "i3" for its number.
    if (hasA != (HasOneNumber(action.kind) || HasTwoNumbers(action.kind)) ||
        hasB != HasTwoNumbers(action.kind) || hasDice != CarriesDice(action.kind))
      return std::nullopt;
    action.a = m.captured(2).toInt();
    action.b = m.captured(3).toInt();
    if (hasDice) {
      action.die1 = m.captured(4).toInt();
      action.die2 = m.captured(5).toInt();
    }
    // Lower bounds need no test because the pattern admits no minus sign. Modal button numbers
    // stay open, as the player wraps them to the buttons it finds.
    if ((action.kind == Kind::Click && action.a >= kClickTargets) ||
        (action.kind == Kind::Menu && action.a >= kMenuEntries) ||
        (action.kind == Kind::Key && action.a >= kShortcutKeys) ||
        (action.kind == Kind::ModalKey && action.a >= kModalKeys))
      return std::nullopt;
    actions.push_back(action);
  }
  return actions;
}

QString Describe(const Action& action) {
  const QString dice = QStringLiteral(" (dice %1 and %2 if it rolls)").arg(action.die1).arg(action.die2);
  switch (action.kind) {
    case Kind::Click:
      return QStringLiteral("click %1").arg(ClickTargetName(action.a)) + dice;
    case Kind::ClickPoint:
      // Thousandths print as a percentage with one decimal: 505 gives 505 / 10 = 50 and 505 % 10 =
      // 5, so 50.5%.
      return QStringLiteral("click the client area at %1.%2%, %3.%4%")
                 .arg(action.a / 10)
                 .arg(action.a % 10)
                 .arg(action.b / 10)
                 .arg(action.b % 10) +
             dice;
    case Kind::Menu:
      return QStringLiteral("menu %1").arg(QLatin1String(kMenuNames[action.a])) + dice;
    case Kind::Key:
      return QStringLiteral("press %1").arg(QLatin1String(kKeyNames[action.a])) + dice;
    case Kind::Resize:
      return QStringLiteral("resize to %1 x %2").arg(action.a).arg(action.b);
    case Kind::WmResize:
      return QStringLiteral("window system resizes to %1 x %2").arg(action.a).arg(action.b);
    case Kind::Minimise:
      return QStringLiteral("minimise");
    case Kind::Maximise:
      return QStringLiteral("maximise");
    case Kind::Restore:
      return QStringLiteral("restore");
    case Kind::Idle:
      return QStringLiteral("let the event loop run once");
    case Kind::CloseWindow:
      return QStringLiteral("close the game window");
    case Kind::ModalButton:
      return QStringLiteral("modal window: push button %1").arg(action.a);
    case Kind::ModalClose:
      return QStringLiteral("modal window: close box");
    case Kind::ModalKey:
      return action.a == kModalReturn ? QStringLiteral("modal window: Return")
                                      : QStringLiteral("modal window: Escape");
  }
  return QStringLiteral("?");
}

// Leaves out sizes, points and button numbers, which would split the figures into countless
// entries. The default branch is for kinds whose description has no parameters.
QString KindName(const Action& action) {
  switch (action.kind) {
    case Kind::Click:
      return action.a < kFirstNonSpotTarget ? QStringLiteral("click a spot")
                                            : QStringLiteral("click ") + ClickTargetName(action.a);
    case Kind::ClickPoint:
      return QStringLiteral("click a random point");
    case Kind::Menu:
      return QStringLiteral("menu ") + QLatin1String(kMenuNames[action.a]);
    case Kind::Key:
      return QStringLiteral("key ") + QLatin1String(kKeyNames[action.a]);
    case Kind::ModalKey:
      return action.a == kModalReturn ? QStringLiteral("modal Return") : QStringLiteral("modal Escape");
    case Kind::ModalButton:
      return QStringLiteral("modal button");
    case Kind::Resize:
      return QStringLiteral("resize");
    case Kind::WmResize:
      return QStringLiteral("window system resize");
    default:
      return Describe(action);
  }
}

}  // namespace quintaro::robustness
