// SPDX-License-Identifier: MIT
// Random play: a seeded stream of player actions against the real game window, with the
// rules checked after every one. A failure is shrunk to the shortest sequence that still
// breaks the same rule, and printed so that it can be replayed.
//
//   QUINTARO_PLAY_SEED     the stream's seed (default 1)
//   QUINTARO_PLAY_ACTIONS  how many actions to play (default 100000)
//   QUINTARO_PLAY_REPLAY   a sequence printed by a failure, played instead of the stream
#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include "actions.h"
#include "player.h"

using namespace quintaro;
using namespace quintaro::robustness;

namespace {

// SplitMix64: the same stream from the same seed on every machine and library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  std::uint64_t m_state;
};

// Chooses each action from what is on screen, weighted so that games get finished while
// every control, entry, key and answer keeps turning up.
class RandomStream final : public ActionSource {
 public:
  RandomStream(std::uint64_t seed, long long count) : m_rng(seed), m_count(count) {}

  std::optional<Action> Next(const Situation& s) override {
    const auto size = static_cast<long long>(m_played.size());
    // Past the end, a modal window still open is answered so that it can close.
    if (size >= m_count && (!s.modal || size >= m_count + 100)) return std::nullopt;
    const Action action = s.modal ? InModal(s) : s.minimised ? WhileMinimised() : OnWindow(s);
    m_played.push_back(action);
    return action;
  }

  const std::vector<Action>& played() const { return m_played; }

 private:
  struct Choice {
    double weight;
    Action action;
  };

  Action Pick(const std::vector<Choice>& choices) {
    double total = 0;
    for (const Choice& c : choices) total += c.weight;
    double at = static_cast<double>(m_rng.Next() >> 11) / 9007199254740992.0 * total;
    for (const Choice& c : choices) {
      if (at < c.weight) return c.action;
      at -= c.weight;
    }
    return choices.back().action;
  }

  Action Make(Kind kind, int a = 0, int b = 0) {
    Action action{kind, a, b};
    if (CarriesDice(kind)) {
      action.die1 = m_rng.Between(1, 6);
      action.die2 = m_rng.Between(1, 6);
    }
    return action;
  }

  // Mostly an empty spot, so that games end; otherwise any spot, filled ones included.
  Action Spot(const GameState& state, int emptyPercent) {
    std::vector<int> empty;
    for (int i = 0; i < 25; ++i)
      if (state.board.At(i / 5 + 1, i % 5 + 1) == 0) empty.push_back(i);
    if (!empty.empty() && m_rng.Below(100) < emptyPercent)
      return Make(Kind::Click, empty[static_cast<std::size_t>(m_rng.Below(static_cast<int>(empty.size())))]);
    return Make(Kind::Click, m_rng.Below(25));
  }

  // Sizes from far below the window's minimum to larger than the screen.
  Action Resize(Kind kind) { return Make(kind, m_rng.Between(40, 1300), m_rng.Between(40, 1000)); }

  // Reset Scores now and then, so that the table also fills up between resets.
  int ModalButton(const Situation& s) {
    if (s.modalName == QLatin1String("frmHighScores")) return m_rng.Below(100) < 15 ? 1 : 0;
    return m_rng.Below(std::max(1, s.modalButtons));
  }

  Action InModal(const Situation& s) {
    return Pick({
        {50, Make(Kind::ModalButton, ModalButton(s))},
        {12, Make(Kind::ModalClose)},
        {7, Make(Kind::ModalKey, kModalReturn)},
        {9, Make(Kind::ModalKey, kModalEscape)},
        {5, Spot(s.state, 50)},
        {2, Make(Kind::Click, m_rng.Below(kClickTargets))},
        {2, Resize(Kind::Resize)},
        {2, Resize(Kind::WmResize)},
        {4, Make(Kind::Idle)},
        {0.1, Make(Kind::CloseWindow)},
    });
  }

  Action WhileMinimised() {
    return Pick({
        {40, Make(Kind::Restore)},
        {20, Make(Kind::Maximise)},
        {25, Make(Kind::Idle)},
        {0.2, Make(Kind::CloseWindow)},
    });
  }

  Action OnWindow(const Situation& s) {
    const Phase phase = PhaseOf(s.state);
    std::vector<Choice> choices{
        // Anything at any time: the other controls, odd points, the window's frame.
        {4, Make(Kind::Click, m_rng.Between(27, kClickTargets - 1))},
        {1.5, Make(Kind::ClickPoint, m_rng.Below(1000), m_rng.Below(1000))},
        {1.2, Resize(Kind::Resize)},
        {0.8, Resize(Kind::WmResize)},
        {0.4, Make(Kind::Minimise)},
        {0.4, Make(Kind::Maximise)},
        {0.4, Make(Kind::Restore)},
        {0.5, Make(Kind::Menu, kMenuHighScores)},
        {0.35, Make(Kind::Menu, kMenuHowToPlay)},
        {0.35, Make(Kind::Key, kKeyHelp)},
        {0.35, Make(Kind::Menu, kMenuAbout)},
        {0.04, Make(Kind::Menu, kMenuExit)},
        {0.04, Make(Kind::Key, kKeyExit)},
        {0.015, Make(Kind::CloseWindow)},
    };
    const bool over = phase == Phase::GameOver;
    const double newGame = over ? 8 : 0.05;
    choices.push_back({newGame, Make(Kind::Click, 26)});
    choices.push_back({newGame, Make(Kind::Menu, kMenuNewGame)});
    choices.push_back({newGame, Make(Kind::Key, kKeyNewGame)});

    if (phase == Phase::AwaitingRoll) {
      choices.push_back({20, Make(Kind::Click, 25)});
      choices.push_back({6, Make(Kind::Menu, kMenuRoll)});
      choices.push_back({6, Make(Kind::Key, kKeyRoll)});
      choices.push_back({6, Spot(s.state, 30)});
      choices.push_back({4, Make(Kind::Idle)});
    } else if (s.revealing) {
      choices.push_back({22, Make(Kind::Idle)});
      choices.push_back({14, Spot(s.state, 70)});
      choices.push_back({3, Make(Kind::Click, 25)});
      choices.push_back({2, Make(Kind::Menu, kMenuRoll)});
      choices.push_back({2, Make(Kind::Key, kKeyRoll)});
    } else if (phase == Phase::AwaitingPlacement) {
      choices.push_back({40, Spot(s.state, 80)});
      choices.push_back({3, Make(Kind::Idle)});
      choices.push_back({2, Make(Kind::Click, 25)});
      choices.push_back({1, Make(Kind::Menu, kMenuRoll)});
      choices.push_back({1, Make(Kind::Key, kKeyRoll)});
    } else {
      choices.push_back({6, Spot(s.state, 0)});
      choices.push_back({2, Make(Kind::Click, 25)});
      choices.push_back({1, Make(Kind::Menu, kMenuRoll)});
      choices.push_back({1, Make(Kind::Key, kKeyRoll)});
      choices.push_back({3, Make(Kind::Idle)});
    }
    return Pick(choices);
  }

  Rng m_rng;
  long long m_count;
  std::vector<Action> m_played;
};

// Qt's own warnings, counted and shown once each: the run does not fail on them, but a
// new one is worth reading.
QMap<QString, int> g_messages;
bool g_quiet = false;

void CountMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
  }
  if (g_messages[message]++ == 0 && !g_quiet) std::fprintf(stderr, "Qt says: %s\n", qPrintable(message));
}

long long EnvNumber(const char* name, long long fallback) {
  bool ok = false;
  const long long value = qEnvironmentVariable(name).toLongLong(&ok);
  return ok ? value : fallback;
}

struct Replayed {
  std::optional<Failure> failure;
  std::vector<Action> prefix;  // the actions taken up to the failing one
};

Replayed Replay(const std::vector<Action>& actions) {
  ListSource source(actions);
  Player player(source);
  player.Play();
  Replayed r{player.failure(), {}};
  if (r.failure)
    r.prefix.assign(
        actions.begin(),
        actions.begin() + std::min<long long>(r.failure->action, static_cast<long long>(actions.size())));
  return r;
}

// The shortest sequence found that still breaks the same rule: first the shortest tail of
// the failing run that does it from a fresh window, then chunks deleted one by one, halving
// the chunk, replaying each time. Bounded in time, so a hard case still ends with a result.
std::vector<Action> Shrink(std::vector<Action> actions, const QString& rule, int* replays) {
  QElapsedTimer clock;
  clock.start();
  const qint64 budgetMs = 120'000;
  auto breaks = [&](const std::vector<Action>& candidate, std::vector<Action>* prefix) {
    ++*replays;
    Replayed r = Replay(candidate);
    if (!r.failure || r.failure->rule != rule) return false;
    *prefix = std::move(r.prefix);
    return true;
  };

  for (std::size_t tail = 8; tail < actions.size(); tail *= 2) {
    std::vector<Action> prefix;
    if (breaks({actions.end() - static_cast<long>(tail), actions.end()}, &prefix)) {
      actions = std::move(prefix);
      break;
    }
    if (clock.elapsed() > budgetMs) return actions;
  }
  for (std::size_t chunk = std::max<std::size_t>(actions.size() / 2, 1);; chunk /= 2) {
    for (std::size_t at = 0; at < actions.size() && clock.elapsed() < budgetMs;) {
      std::vector<Action> candidate = actions;
      candidate.erase(candidate.begin() + static_cast<long>(at),
                      candidate.begin() + static_cast<long>(std::min(at + chunk, candidate.size())));
      std::vector<Action> prefix;
      if (!candidate.empty() && breaks(candidate, &prefix))
        actions = std::move(prefix);
      else
        at += chunk;
    }
    if (chunk == 1 || clock.elapsed() >= budgetMs) break;
  }
  return actions;
}

void PrintFigures(const Figures& f, qint64 ms, std::uint64_t seed) {
  QTextStream out(stdout);
  out << "random play: seed " << seed << ", " << f.actions << " actions in " << ms / 1000.0 << " s\n";
  out << "  games finished " << f.gamesFinished << " (" << f.highScoresEntered
      << " entered the table), new games " << f.newGames << ", rolls " << f.rolls << ", placements "
      << f.placements << "\n";
  out << "  clicks on filled spots " << f.filledSpotClicks << ", on spots during a reveal "
      << f.spotClicksDuringReveal << "\n";
  out << "  windows " << f.windows << ", quit callbacks " << f.quits << ", score resets " << f.resets
      << ", longest reveal " << f.maxRevealPasses << " event-loop passes\n";
  out << "  modal windows answered " << f.modalsAnswered << ":\n";
  for (auto it = f.modalAnswers.begin(); it != f.modalAnswers.end(); ++it)
    out << "    " << it->first << "  " << it->second << "\n";
  out << "  actions by kind:\n";
  for (auto it = f.perKind.begin(); it != f.perKind.end(); ++it)
    out << "    " << it->first << "  " << it->second << "\n";
  if (f.skipped) out << "  skipped (did not fit the moment) " << f.skipped << "\n";
  if (!g_messages.isEmpty()) {
    out << "  Qt warnings:\n";
    for (auto it = g_messages.begin(); it != g_messages.end(); ++it)
      out << "    " << it.value() << " x " << it.key() << "\n";
  }
}

// Every kind of action, every menu entry and key, and every way of answering each modal
// window must have turned up, or the run proved less than it claims.
QStringList Missing(const Figures& f) {
  QStringList wanted{QStringLiteral("click a spot"),
                     QStringLiteral("click Image1"),
                     QStringLiteral("click imgNewGame"),
                     QStringLiteral("click a random point"),
                     QStringLiteral("resize"),
                     QStringLiteral("window system resize"),
                     QStringLiteral("minimise"),
                     QStringLiteral("maximise"),
                     QStringLiteral("restore"),
                     QStringLiteral("close the game window"),
                     QStringLiteral("let the event loop run once")};
  for (int i = kFirstNonSpotTarget + 2; i < kClickTargets; ++i)
    wanted << QStringLiteral("click ") + ClickTargetName(i);
  for (int i = 0; i < kMenuEntries; ++i) wanted << KindName({Kind::Menu, i});
  for (int i = 0; i < kShortcutKeys; ++i) wanted << KindName({Kind::Key, i});
  QStringList missing;
  for (const QString& kind : wanted)
    if (!f.perKind.count(kind)) missing << kind;
  const QStringList answers{"question: Yes",
                            "question: No",
                            "question: close box",
                            "question: Escape",
                            "question: Yes (Return)",
                            "frmHighScores: OKButton",
                            "frmHighScores: CancelButton",
                            "frmHighScores: close box",
                            "frmHelp: OKButton",
                            "frmHelp: close box",
                            "frmAbout: cmdOK",
                            "frmAbout: close box",
                            "frmAbout: Escape",
                            "frmAbout: cmdOK (Return)"};
  for (const QString& answer : answers)
    if (!f.modalAnswers.count(answer)) missing << answer;
  return missing;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The harness closes the game window many times and opens a new one each time.
  QApplication::setQuitOnLastWindowClosed(false);
  qInstallMessageHandler(CountMessage);

  const auto seed = static_cast<std::uint64_t>(EnvNumber("QUINTARO_PLAY_SEED", 1));
  const long long count = EnvNumber("QUINTARO_PLAY_ACTIONS", 100000);
  QElapsedTimer clock;
  clock.start();

  std::vector<Action> played;
  std::optional<Failure> failure;
  Figures figures;
  const QString replay = qEnvironmentVariable("QUINTARO_PLAY_REPLAY");
  if (!replay.isEmpty()) {
    const std::optional<std::vector<Action>> actions = Decode(replay);
    if (!actions) {
      std::fprintf(stderr, "QUINTARO_PLAY_REPLAY: not a sequence of actions\n");
      return 2;
    }
    ListSource source(*actions);
    Player player(source);
    player.Play();
    failure = player.failure();
    figures = player.figures();
    played = *actions;
  } else {
    std::printf("random play: seed %llu, %lld actions (QUINTARO_PLAY_SEED, QUINTARO_PLAY_ACTIONS)\n",
                static_cast<unsigned long long>(seed), count);
    std::fflush(stdout);
    RandomStream stream(seed, count);
    Player player(stream);
    player.Play();
    failure = player.failure();
    figures = player.figures();
    played = stream.played();
  }
  const qint64 playMs = clock.elapsed();
  PrintFigures(figures, playMs, seed);

  if (!failure) {
    const QStringList missing = replay.isEmpty() && count >= 100000 ? Missing(figures) : QStringList();
    if (!missing.isEmpty()) {
      std::printf("FAILED: never came up: %s\n", qPrintable(missing.join(QStringLiteral(", "))));
      return 1;
    }
    std::printf("passed\n");
    return 0;
  }

  std::printf("FAILED at action %lld: %s: %s\n", failure->action, qPrintable(failure->rule),
              qPrintable(failure->detail));
  if (replay.isEmpty())
    std::printf("the whole run again: QUINTARO_PLAY_SEED=%llu QUINTARO_PLAY_ACTIONS=%lld\n",
                static_cast<unsigned long long>(seed), failure->action);
  std::fflush(stdout);

  g_quiet = true;
  played.resize(
      static_cast<std::size_t>(std::min<long long>(failure->action, static_cast<long long>(played.size()))));
  int replays = 0;
  const std::vector<Action> shortest = Shrink(played, failure->rule, &replays);
  const Replayed last = Replay(shortest);
  std::printf(
      "shortest sequence found: %zu actions (%d replays, %.1f s)%s\n", shortest.size(), replays,
      (clock.elapsed() - playMs) / 1000.0,
      last.failure && last.failure->rule == failure->rule ? "" : " - it did not fail again on replay");
  if (last.failure)
    std::printf("  it fails with: %s: %s\n", qPrintable(last.failure->rule),
                qPrintable(last.failure->detail));
  for (std::size_t i = 0; i < shortest.size(); ++i)
    std::printf("  %3zu. %s\n", i + 1, qPrintable(Describe(shortest[i])));
  std::printf("replay it: QUINTARO_PLAY_REPLAY='%s'\n", qPrintable(Encode(shortest)));
  return 1;
}
