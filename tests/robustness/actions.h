// SPDX-License-Identifier: MIT
// What a random player does to the game window, one action at a time, and the short text
// form that lets a failing sequence be printed and replayed.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace quintaro::robustness {

enum class Kind : char {
  Click = 'c',       // a: the control, by ClickTargetName's index
  ClickPoint = 'p',  // a, b: where in the client area, in thousandths of its width and height
  Menu = 'm',        // a: MenuEntry
  Key = 'k',         // a: ShortcutKey
  Resize = 'r',      // a x b pixels, asked of the window (the toolkit keeps its minimum)
  WmResize = 'w',    // a x b pixels, imposed by the window system, minimum or not
  Minimise = 'n',
  Maximise = 'x',
  Restore = 'o',
  Idle = 'i',         // one pass of the event loop
  CloseWindow = 'q',  // the game window's close box
  ModalButton = 'b',  // a: the modal window's push button, in creation order
  ModalClose = 'z',   // the modal window's close box
  ModalKey = 'e',     // a: ModalKeyCode
};

enum MenuEntry {
  kMenuNewGame,
  kMenuRoll,
  kMenuHighScores,
  kMenuExit,
  kMenuHowToPlay,
  kMenuAbout,
  kMenuEntries
};
enum ShortcutKey { kKeyNewGame, kKeyRoll, kKeyExit, kKeyHelp, kShortcutKeys };
enum ModalKeyCode { kModalReturn, kModalEscape, kModalKeys };

// Every control a click can aim at: the 25 spots first (img1_1 to img5_5, row by row).
inline constexpr int kClickTargets = 63;
inline constexpr int kFirstNonSpotTarget = 25;
QString ClickTargetName(int index);

struct Action {
  Kind kind = Kind::Idle;
  int a = 0;
  int b = 0;
  // The dice the generator hands out if this action happens to roll; they belong to the
  // action so that a sequence keeps its rolls when others are deleted around it.
  int die1 = 1;
  int die2 = 1;
  bool operator==(const Action&) const = default;
};

bool CarriesDice(Kind kind);
bool IsModalAction(Kind kind);

// "c12/35", "r300x200", "b1", "i": one token per action.
QString Encode(const Action& action);
QString Encode(const std::vector<Action>& actions);
std::optional<std::vector<Action>> Decode(const QString& text);

// A line a person can read: "click img3_4 (dice 3 and 5 if it rolls)".
QString Describe(const Action& action);

// For the per-kind figures: "click img3_4" and "click img1_1" are both "click a spot".
QString KindName(const Action& action);

}  // namespace quintaro::robustness
