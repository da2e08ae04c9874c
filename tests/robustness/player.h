// SPDX-License-Identifier: MIT
// Plays the real game window from a stream of actions and checks, after every action, what
// the rules say the window must show. Modal windows are answered from inside their own
// event loops, by the same stream, so a question can be asked in the middle of a roll's
// reveal and answered with any of its buttons, its close box or a key.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "actions.h"
#include "engine/game_state.h"
#include "tests/support/fakes.h"

namespace quintaro {
class Form1;
}

namespace quintaro::robustness {

// What the player can see when it chooses its next action.
struct Situation {
  QWidget* modal = nullptr;  // the modal window to answer, if one is open
  QString modalName;
  int modalButtons = 0;
  bool minimised = false;
  GameState state;
  bool revealing = false;
};

class ActionSource {
 public:
  virtual ~ActionSource() = default;
  // Nothing once the stream has run dry.
  virtual std::optional<Action> Next(const Situation& situation) = 0;
};

// Hands out a fixed list, for replays.
class ListSource final : public ActionSource {
 public:
  explicit ListSource(std::vector<Action> actions) : m_actions(std::move(actions)) {}
  std::optional<Action> Next(const Situation&) override {
    if (m_next >= m_actions.size()) return std::nullopt;
    return m_actions[m_next++];
  }

 private:
  std::vector<Action> m_actions;
  std::size_t m_next = 0;
};

struct Failure {
  QString rule;  // the invariant that broke; a shorter sequence must break the same one
  QString detail;
  long long action = 0;  // how many actions had been taken, the failing one included
};

struct Figures {
  long long actions = 0;
  long long skipped = 0;  // replayed actions that did not fit the moment (no modal to answer...)
  std::map<QString, long long> perKind;
  std::map<QString, long long> modalAnswers;  // "frmHighScores: CancelButton"
  long long modalsAnswered = 0;
  long long rolls = 0, placements = 0, gamesFinished = 0, newGames = 0;
  long long spotClicksDuringReveal = 0, filledSpotClicks = 0;
  long long highScoresEntered = 0, resets = 0;
  long long windows = 0, quits = 0;
  long long maxRevealPasses = 0;
};

class Player {
 public:
  explicit Player(ActionSource& source);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Plays until the source runs dry or an invariant fails.
  void Play();

  const std::optional<Failure>& failure() const { return m_failure; }
  const Figures& figures() const { return m_figures; }

 private:
  enum class Effect {
    Skipped,
    Nothing,
    Spot,
    Roll,
    NewGame,
    Exit,
    HighScores,
    HowToPlay,
    About,
    Close,
    Answer
  };
  struct Before;
  struct Expectation;
  struct ModalRecord;

  void OpenWindow();
  void Step(const Action& action);
  Expectation Predict(const Action& action, const Before& before);
  void Perform(const Action& action, Expectation& expect);
  void PerformModal(const Action& action, Expectation& expect);
  void Verify(const Action& action, const Before& before, const Expectation& expect,
              const std::vector<ModalRecord>& opened);
  void OnModalHook(class QTimer& hook);
  void DriveModal(QWidget* modal, ModalRecord& record);
  void CheckScreen();
  void CheckLayout();
  void CheckTable();
  Before Capture() const;
  Situation Now() const;
  void Click(QWidget* window, QPoint at);
  QPoint ClickPoint(const Action& action) const;
  void Fail(const QString& rule, const QString& detail);
  // The detail is only worked out when the check fails.
  template <typename Detail>
  bool Expect(bool ok, const QString& rule, Detail&& detail) {
    if (!ok) Fail(rule, detail());
    return ok;
  }

  ActionSource& m_source;
  testing::QueuedRandom m_random;
  testing::FixedClock m_clock;
  testing::MemoryStore m_store;
  std::unique_ptr<Form1> m_window;
  int m_quits = 0;
  int m_expectedQuits = 0;
  bool m_ended = false;  // the quit callback ran: the window is finished with
  bool m_stop = false;
  bool m_dry = false;
  std::optional<Failure> m_failure;
  Figures m_figures;

  std::vector<QPointer<QWidget>> m_driven;       // modal windows being answered, innermost last
  std::vector<ModalRecord*> m_records;           // what became of each
  std::vector<ModalRecord>* m_opened = nullptr;  // modal windows opened by the current step
  int m_depth = 0;

  std::vector<int> m_totals;   // every total finished since the last reset, the table's oracle
  int m_die1 = 0, m_die2 = 0;  // the dice of the pending roll
  bool m_secondDieSeen = false;
  int m_revealPasses = 0;
  unsigned long m_mouseTime = 0;
};

}  // namespace quintaro::robustness
