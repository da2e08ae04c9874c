// SPDX-License-Identifier: MIT
// The game window on stand-ins, as the window tests drive it: dice and clock fixed, the
// store in memory, and waits that end on the controller's events rather than by looking
// at the controls again and again.
#pragma once

#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <functional>
#include <memory>

#include "tests/support/fakes.h"
#include "ui/main/form1.h"
#include "ui/main/game_controller.h"

namespace quintaro::testing {

// How long the waits below give the game: far more than any step takes, so that only a
// step that never comes fails.
inline constexpr int kEventTimeoutMs = 10000;
// The reveal's pause for a test that acts between the reveal's steps: long enough to do so
// even on a loaded machine.
inline constexpr std::chrono::milliseconds kRevealPause(250);

class GameWindow {
 public:
  QueuedRandom random;
  FixedClock clock;
  MemoryStore store;
  int quits = 0;
  std::unique_ptr<Form1> window;

  // A window on fresh stand-ins, shown. The reveal pauses 1 ms per die, so that a roll
  // costs nothing; a test that looks into the reveal asks for pauses it can act within.
  void Open(std::chrono::milliseconds revealPause = std::chrono::milliseconds(1)) {
    window.reset();
    random = {};
    store = {};
    quits = 0;
    GameServices services{&random, &clock, &store, revealPause, [this] { ++quits; }};
    window = std::make_unique<Form1>(services);
    window->show();
  }
  void Close() { window.reset(); }

  const Form1Controls& c() const { return window->controls(); }
  GameController& controller() const { return window->controller(); }

  // Runs `action` and then the event loop until the controller has sent `signal`, at once
  // or later; true when it did.
  template <typename Signal>
  bool AfterEvent(Signal signal, const std::function<void()>& action) {
    QSignalSpy spy(&controller(), signal);
    action();
    return !spy.isEmpty() || spy.wait(kEventTimeoutMs);
  }

  // Queues the dice, runs the command that rolls and waits until the roll is shown.
  bool Roll(int die1, int die2, const std::function<void()>& command) {
    random.QueueDice(die1, die2);
    return AfterEvent(&GameController::RollReady, command);
  }
};

}  // namespace quintaro::testing
